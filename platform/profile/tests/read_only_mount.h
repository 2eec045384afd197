// Test helper: makes a folder read-only for everyone, root included, by
// binding it onto itself and remounting that bind read-only. Writes below it
// then fail with EROFS, as in a program folder of a system-wide install.
// Needs the right to mount (CAP_SYS_ADMIN); a test that cannot have it
// skips: check Error() after construction. Undone when the object goes.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace replivo::testing {

class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(std::string folder) : folder_(std::move(folder)) {
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      error_ = errno;
      return;
    }
    mounted_ = true;
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      error_ = errno;
    }
  }
  ~ReadOnlyMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

  // 0 when the folder is now read-only.
  int Error() const { return error_; }
  std::string SkipReason() const {
    return "cannot mount " + folder_ + " read-only (" + std::strerror(error_) +
           "): the test needs the right to mount, as root in CI";
  }

 private:
  std::string folder_;
  bool mounted_ = false;
  int error_ = 0;
};

}  // namespace replivo::testing
