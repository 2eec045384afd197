// Test helper: gives a folder to another user (65534) for the object's life,
// as the folders of an installed program are root's for everyone else and
// a folder that a user unpacked is theirs alone. Needs root, who alone may
// give a folder away; a test that is not root skips: check Error() after
// construction.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace replivo::testing {

class ForeignFolder {
 public:
  static constexpr uid_t kOtherUser = 65534;

  explicit ForeignFolder(std::string folder) : folder_(std::move(folder)) {
    if (::chown(folder_.c_str(), kOtherUser, kOtherUser) != 0) error_ = errno;
  }
  ~ForeignFolder() {
    if (error_ == 0) (void)::chown(folder_.c_str(), ::geteuid(), ::getegid());
  }
  ForeignFolder(const ForeignFolder&) = delete;
  ForeignFolder& operator=(const ForeignFolder&) = delete;

  // 0 when the folder is now the other user's.
  int Error() const { return error_; }
  std::string SkipReason() const {
    return "cannot give " + folder_ + " to another user (" + std::strerror(error_) +
           "): the test needs root, as in CI";
  }

 private:
  std::string folder_;
  int error_ = 0;
};

}  // namespace replivo::testing
