#include "engine/tests/test_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace replivo::test {

namespace stdfs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (stdfs::temp_directory_path() / "replivo-engine-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempTree::~TempTree() {
  std::error_code ignored;
  stdfs::remove_all(root_, ignored);
}

void WriteFile(const std::string& path, const std::string& content) {
  const stdfs::path parent = stdfs::path(path).parent_path();
  if (!parent.empty()) stdfs::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void MakeFolders(const std::string& path) { stdfs::create_directories(path); }

void MakeLink(const std::string& target, const std::string& link) { stdfs::create_symlink(target, link); }

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

void SetMtime(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds) {
  const struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                    {static_cast<time_t>(seconds), nanoseconds}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat " + path);
}

std::int64_t MtimeNs(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::vector<std::string> TreeOf(const std::string& folder, bool with_folders) {
  std::vector<std::string> entries;
  std::error_code error;
  for (auto it = stdfs::recursive_directory_iterator(folder, error); !error && it != stdfs::end(it);
       it.increment(error)) {
    const std::string relative = stdfs::relative(it->path(), folder).string();
    if (it->is_directory() && !it->is_symlink()) {
      if (with_folders) entries.push_back(relative + "/");
    } else {
      entries.push_back(relative);
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string Pattern(std::size_t size, std::uint32_t seed) {
  std::string data(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    data[i] = static_cast<char>(state >> 24);
  }
  return data;
}

}  // namespace replivo::test
