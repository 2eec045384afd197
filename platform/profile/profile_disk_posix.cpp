#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/fs/file_system.h"
#include "platform/profile/profile_disk.h"

namespace replivo::profile {
namespace {

class PosixProfileDisk final : public ProfileDisk {
 public:
  std::optional<std::string> ReadFile(const std::string& path, int& error) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      return std::nullopt;
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        contents.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        error = errno;  // EISDIR for a folder of that name
        ::close(fd);
        return std::nullopt;
      }
    }
    ::close(fd);
    return contents;
  }

  bool WriteTempBeside(const std::string& target, std::string_view contents,
                       std::string& temp_path) override {
    temp_path.clear();
    const std::size_t slash = target.rfind(fs::kSeparator);
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // A hidden name of our own beside the target; O_EXCL keeps it from ever
    // being a file that someone else owns.
    int fd = -1;
    std::string name;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      name = folder + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
             std::to_string(counter_.fetch_add(1));
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    temp_path = name;

    bool ok = true;
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0) ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (ok && left > 0) {
      const ssize_t put = ::write(fd, data, left);
      if (put > 0) {
        data += put;
        left -= static_cast<std::size_t>(put);
      } else if (put < 0 && errno != EINTR) {
        ok = false;  // ENOSPC on a full disk
      }
    }
    // Flushed before the rename, so that a crash after it finds the new
    // contents under the name, not an empty file.
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
  }

  bool Rename(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0;
  }

  void Remove(const std::string& path) override { ::unlink(path.c_str()); }

 private:
  std::atomic<unsigned> counter_{0};
};

}  // namespace

ProfileDisk& DefaultDisk() {
  static PosixProfileDisk disk;
  return disk;
}

}  // namespace replivo::profile
