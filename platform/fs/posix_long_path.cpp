#include "platform/fs/posix_long_path.h"

#include <fcntl.h>
#include <limits.h>

#include <cerrno>
#include <string_view>

#include "platform/fs/file_system.h"

namespace replivo::fs {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The longest piece one call takes: PATH_MAX counts the terminating NUL.
constexpr std::size_t kLongestPiece = PATH_MAX - 1;

}  // namespace

AtPath::AtPath(PosixCalls& calls, const std::string& path) : calls_(calls), dirfd_(AT_FDCWD) {
  if (path.size() < PATH_MAX) {
    name_ = path.c_str();
    return;
  }
  const std::size_t last = path.rfind(kSeparator);
  if (last == std::string::npos) {
    // One name longer than any file system takes: the call says so itself.
    name_ = path.c_str();
    return;
  }
  long_name_ = path.substr(last + 1);
  name_ = long_name_.c_str();

  const std::string_view folder = std::string_view(path).substr(0, last);
  std::size_t position = 0;
  if (path.front() == kSeparator) {
    dirfd_ = calls_.Openat(AT_FDCWD, "/", kFolderFlags, 0);
    if (dirfd_ < 0) {
      error_ = errno != 0 ? errno : EIO;
      dirfd_ = AT_FDCWD;
      return;
    }
  }
  std::string piece;
  for (;;) {
    while (position < folder.size() && folder[position] == kSeparator) ++position;
    if (position >= folder.size()) break;
    // As many whole names as fit; a single name too long for one call is
    // handed over alone, and the call refuses it.
    std::size_t stop = folder.size();
    if (stop - position > kLongestPiece) {
      const std::size_t cut = folder.rfind(kSeparator, position + kLongestPiece);
      if (cut != std::string_view::npos && cut > position) {
        stop = cut;
      } else {
        const std::size_t next = folder.find(kSeparator, position);
        stop = next == std::string_view::npos ? folder.size() : next;
      }
    }
    piece.assign(folder.substr(position, stop - position));
    int next;
    do {
      next = calls_.Openat(dirfd_, piece.c_str(), kFolderFlags, 0);
    } while (next < 0 && errno == EINTR);
    const int error = next < 0 ? (errno != 0 ? errno : EIO) : 0;
    if (dirfd_ != AT_FDCWD) calls_.Close(dirfd_);
    if (next < 0) {
      dirfd_ = AT_FDCWD;
      error_ = error;
      return;
    }
    dirfd_ = next;
    position = stop;
  }
}

AtPath::~AtPath() {
  if (dirfd_ != AT_FDCWD) calls_.Close(dirfd_);
}

}  // namespace replivo::fs
