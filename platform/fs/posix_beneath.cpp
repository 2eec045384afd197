#include "platform/fs/posix_beneath.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace replivo::fs {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// O_PATH with O_NOFOLLOW opens a link itself, which O_DIRECTORY then
// refuses with ENOTDIR, as it refuses a file.
constexpr int kStepFlags = kFolderFlags | O_NOFOLLOW;
// The kernel's own bound on the links of one lookup.
constexpr int kMostLinks = 40;

int LastError() { return errno != 0 ? errno : EIO; }

// openat2's refusals after which the walk by names still answers: it opens
// the folder, or says precisely why not.
bool WalkByNamesAnswers(int error) {
  // Out of the root, or an absolute link that may lead back into it.
  if (error == EXDEV) return true;
  // A rename somewhere raced with a ".." on the way; openat2 does not retry.
  if (error == EAGAIN) return true;
  // Longer than one path argument may be: the walk takes a name at a time.
  if (error == ENAMETOOLONG) return true;
  // A kernel that has the call but not a flag asked of it (E2BIG, EINVAL),
  // or a seccomp profile that refuses the call (EPERM).
  return error == E2BIG || error == EINVAL || error == EPERM;
}

class NameWalk {
 public:
  NameWalk(PosixCalls& calls, int root) : calls_(calls), root_(root) {}
  ~NameWalk() { Enter(-1); }
  NameWalk(const NameWalk&) = delete;
  NameWalk& operator=(const NameWalk&) = delete;

  int Open(std::string_view relative, int& error) {
    Prepend(relative);
    int links = 0;
    while (!pending_.empty()) {
      std::string name = std::move(pending_.front());
      pending_.pop_front();
      if (name == "..") {
        if (through_.empty()) return Failed(EXDEV, error);
        through_.pop_back();
        if (const int reopen_error = Reopen()) return Failed(reopen_error, error);
        continue;
      }
      const int next = calls_.Openat(at(), name.c_str(), kStepFlags, 0);
      if (next >= 0) {
        Enter(next);
        through_.push_back(std::move(name));
        continue;
      }
      const int open_error = LastError();
      if (open_error != ENOTDIR && open_error != ELOOP) return Failed(open_error, error);
      std::string target;
      if (const int link_error = ReadLink(name, target)) {
        // EINVAL: no link, so a file stands where a folder should be.
        return Failed(link_error == EINVAL ? ENOTDIR : link_error, error);
      }
      if (++links > kMostLinks) return Failed(ELOOP, error);
      if (target.starts_with('/')) {
        const std::optional<std::string_view> below = BelowRoot(target);
        if (!below) return Failed(EXDEV, error);
        through_.clear();
        Enter(-1);
        Prepend(*below);
      } else {
        Prepend(target);
      }
    }
    if (fd_ >= 0) {
      const int fd = fd_;
      fd_ = -1;
      return fd;
    }
    const int fd = calls_.Openat(root_, ".", kFolderFlags, 0);
    if (fd < 0) return Failed(LastError(), error);
    return fd;
  }

 private:
  int at() const { return fd_ >= 0 ? fd_ : root_; }

  // Makes `fd` the folder the walk stands in (-1: the root).
  void Enter(int fd) {
    if (fd_ >= 0) calls_.Close(fd_);
    fd_ = fd;
  }

  static int Failed(int code, int& error) {
    error = code;
    return -1;
  }

  // Puts the names of `path` before those still to be walked.
  void Prepend(std::string_view path) {
    std::vector<std::string> names;
    while (!path.empty()) {
      const std::size_t end = std::min(path.find('/'), path.size());
      const std::string_view name = path.substr(0, end);
      if (!name.empty() && name != ".") names.emplace_back(name);
      path.remove_prefix(std::min(end + 1, path.size()));
    }
    pending_.insert(pending_.begin(), names.begin(), names.end());
  }

  // Down again from the root by the names walked through.
  int Reopen() {
    Enter(-1);
    for (const std::string& name : through_) {
      const int next = calls_.Openat(at(), name.c_str(), kStepFlags, 0);
      // A folder on the way that is no longer one (a link swapped in, say)
      // is not gone round.
      if (next < 0) return LastError();
      Enter(next);
    }
    return 0;
  }

  // 0 with the text of the link `name` in the current folder, or the error
  // (EINVAL: `name` is no link).
  int ReadLink(const std::string& name, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t length = calls_.Readlinkat(at(), name.c_str(), buffer, sizeof buffer);
    if (length < 0) return LastError();
    if (static_cast<std::size_t>(length) == sizeof buffer) return ENAMETOOLONG;
    target.assign(buffer, static_cast<std::size_t>(length));
    return 0;
  }

  // The part of the absolute link text `target` below the root's own path;
  // nullopt when it names no folder below the root, or the root's path is
  // not known.
  std::optional<std::string_view> BelowRoot(std::string_view target) {
    if (!root_path_) {
      char proc_path[40];
      std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", root_);
      char buffer[PATH_MAX];
      const ssize_t length = calls_.Readlinkat(AT_FDCWD, proc_path, buffer, sizeof buffer);
      // Only a path the kernel could give in full; a removed root's ends in
      // " (deleted)" and then matches nothing.
      if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer && buffer[0] == '/') {
        root_path_.emplace(buffer, static_cast<std::size_t>(length));
      } else {
        root_path_.emplace();
      }
    }
    const std::string& root = *root_path_;
    if (root.empty()) return std::nullopt;
    if (root == "/") return target.substr(1);
    if (!target.starts_with(root)) return std::nullopt;
    target.remove_prefix(root.size());
    if (!target.empty() && target.front() != '/') return std::nullopt;  // "/a/dest2" is not below "/a/dest"
    return target;
  }

  PosixCalls& calls_;
  const int root_;
  int fd_ = -1;                       // the folder the walk stands in; -1: the root
  std::vector<std::string> through_;  // the names from the root to it
  std::deque<std::string> pending_;   // the names still to walk
  std::optional<std::string> root_path_;
};

}  // namespace

int OpenFolderBeneathPosix(PosixCalls& calls, int root, const std::string& relative,
                           std::atomic<bool>& no_openat2, int& error) {
  errno = 0;
  if (!no_openat2.load(std::memory_order_relaxed)) {
    const int fd = calls.Openat2(root, relative.empty() ? "." : relative.c_str(), kFolderFlags,
                                 RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    if (fd >= 0) return fd;
    const int open_error = LastError();
    // A kernel before 5.6: never asked again.
    if (open_error == ENOSYS) {
      no_openat2.store(true, std::memory_order_relaxed);
    } else if (!WalkByNamesAnswers(open_error)) {
      error = open_error;
      return -1;
    }
  }
  NameWalk walk(calls, root);
  return walk.Open(relative, error);
}

}  // namespace replivo::fs
