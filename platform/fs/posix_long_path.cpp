/*
 * Walks an over-long path's folder with a chain of Openat calls, each relative to the descriptor
 * before it, and keeps the last one for the object's lifetime. A short path skips the walk and
 * opens nothing. The constructor can only record a failure, so error() must be checked before
 * dirfd() and name() are used.
 */
#include "platform/fs/posix_long_path.h"

#include <fcntl.h>
#include <limits.h>

#include <cerrno>
#include <string_view>

#include "platform/fs/file_system.h"

namespace replivo::fs {

namespace {

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

std::string_view DropTrailingSeparators(std::string_view path) {
  while (path.size() > 1 && path.back() == kSeparator) path.remove_suffix(1);
  return path;
}

}  // namespace

AtPath::AtPath(PosixCalls& calls, const std::string& path)
    : calls_(calls), dirfd_(AT_FDCWD), name_(path.c_str()) {
  if (path.size() < PATH_MAX) return;

  // With a trailing separator left on, the last component would come out empty.
  const std::string_view whole = DropTrailingSeparators(path);
  const std::size_t last = whole.rfind(kSeparator);
  if (last == std::string_view::npos) {  // one name, longer than any can be
    error_ = ENAMETOOLONG;
    return;
  }
  last_.assign(whole.substr(last + 1));
  name_ = last_.c_str();
  // The folder part; "/" for a name right below the root.
  std::string_view rest = last == 0 ? whole.substr(0, 1) : whole.substr(0, last);

  std::string piece;
  while (!rest.empty()) {
    std::size_t cut = rest.size();
    if (cut >= PATH_MAX) {
      // The longest front of `rest` that ends before a separator and fits.
      cut = rest.rfind(kSeparator, PATH_MAX - 1);
      if (cut == std::string_view::npos || cut == 0) {
        // Only the root's separator is in reach, so "/" is opened alone.
        cut = cut == 0 && rest.front() == kSeparator ? 1 : std::string_view::npos;
      }
      if (cut == std::string_view::npos) {
        error_ = ENAMETOOLONG;
        break;
      }
    }
    piece.assign(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == kSeparator) rest.remove_prefix(1);

    const int next = calls_.Openat(dirfd_, piece.c_str(), kFolderFlags, 0);
    // Saved because Close may overwrite errno.
    const int open_error = errno;
    if (dirfd_ != AT_FDCWD) calls_.Close(dirfd_);
    // AT_FDCWD after a failure keeps the destructor from closing the old descriptor twice.
    dirfd_ = next < 0 ? AT_FDCWD : next;
    if (next < 0) {
      error_ = open_error != 0 ? open_error : EIO;
      break;
    }
  }
  if (error_ != 0) name_ = "";
}

AtPath::~AtPath() {
  if (dirfd_ != AT_FDCWD) calls_.Close(dirfd_);
}

}  // namespace replivo::fs
