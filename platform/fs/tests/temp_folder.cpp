/*
 * Builds real files and folders for tests and reads their state back. A temporary folder with a
 * unique name lives as long as its object; the writing helpers fill it, and a snapshot taken
 * before and after an operation can be compared to show what changed. Failures are reported
 * through gtest, and a failed ASSERT leaves only the helper, so the calling test runs on.
 */
#include "platform/fs/tests/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace replivo::fs::test {

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/replivo-fs-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing; an exception leaving a destructor
  // would end the test program.
  std::filesystem::remove_all(path_, ignored);
}

std::string Pattern(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the same size and seed give the same bytes on each
    // run.
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream content;
  // For an empty file this sets the failbit on content, yet str() still returns the empty string.
  content << in.rdbuf();
  return content.str();
}

void MakeFolder(const std::string& path) {
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path << ": " << std::strerror(errno);
}

void SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds) {
  // The first entry is the access time, the second the modification time; both get the same value.
  const struct timespec times[2] = {{static_cast<time_t>(seconds), static_cast<long>(nanoseconds)},
                                    {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Follows a symbolic link to its target, unlike SnapshotOf, which describes the link itself.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

FolderState SnapshotOf(const std::string& folder) {
  FolderState state;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    ADD_FAILURE() << "cannot open " << folder;
    return state;
  }
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat info {};
    ::lstat(path.c_str(), &info);
    EntryState& item = state[name];
    item.mode = info.st_mode;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2,000,000,005.
    item.mtime_ns = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    if (S_ISREG(info.st_mode)) {
      item.kind = "file";
      item.content = ReadFile(path);
    } else if (S_ISDIR(info.st_mode)) {
      item.kind = "folder";
    } else if (S_ISLNK(info.st_mode)) {
      item.kind = "link";
    } else {
      item.kind = "other";
    }
  }
  ::closedir(dir);
  return state;
}

std::ostream& operator<<(std::ostream& out, const EntryState& state) {
  // The mode is printed in octal; std::dec must follow, or the time and later numbers on the
  // stream would be octal too.
  return out << state.kind << " of " << state.content.size() << " bytes, mode " << std::oct << state.mode
             << std::dec << ", mtime " << state.mtime_ns;
}

}  // namespace replivo::fs::test
