// Removal of a tree at any depth and path length, folder by folder relative
// to open descriptors, for TempFolder's cleanup of trees past PATH_MAX or
// with folders a test made unreadable. Header-only, so that every test
// that uses TempFolder has it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace replivo::fs::test {

namespace detail {

// Opens the folder of `path` piece by piece; `last` receives the last name.
inline int OpenFolderOf(const std::string& path, std::string& last) {
  const std::size_t cut = path.rfind('/');
  last = cut == std::string::npos ? path : path.substr(cut + 1);
  const std::string rest = cut == std::string::npos ? std::string() : path.substr(0, cut);
  int fd = ::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::size_t begin = 0;
  while (fd >= 0 && begin < rest.size()) {
    std::size_t end = rest.find('/', begin);
    if (end == std::string::npos) end = rest.size();
    if (end > begin) {
      const std::string name = rest.substr(begin, end - begin);
      const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    begin = end + 1;
  }
  return fd;
}

inline void RemoveBelow(int fd) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::pair<std::string, bool>> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.emplace_back(name, entry->d_type == DT_DIR);
  }
  for (const auto& [name, is_folder] : entries) {
    if (is_folder) {
      const int below = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (below >= 0) {
        ::fchmod(below, 0700);
        RemoveBelow(below);
      }
      ::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
  }
  ::closedir(dir);
}

}  // namespace detail

inline void RemoveTreeAnyLength(const std::string& path) {
  std::string last;
  const int folder = detail::OpenFolderOf(path, last);
  if (folder < 0) return;
  const int fd = ::openat(folder, last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) detail::RemoveBelow(fd);
  ::unlinkat(folder, last.c_str(), fd >= 0 ? AT_REMOVEDIR : 0);
  ::close(folder);
}

}  // namespace replivo::fs::test
