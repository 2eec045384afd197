#include "platform/fs/testing/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace replivo::fs::test {

namespace stdfs = std::filesystem;

std::string Pattern(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void WriteFileMakingFolders(const std::string& path, const std::string& content) {
  MakeFolders(stdfs::path(path).parent_path().string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void MakeFolder(const std::string& path) {
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path << ": " << std::strerror(errno);
}

void MakeFolders(const std::string& path) {
  if (path.empty()) return;
  std::error_code error;
  stdfs::create_directories(path, error);
  if (error) ADD_FAILURE() << "cannot make " << path << ": " << error.message();
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

void SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds,
                         bool follow_links) {
  const struct timespec times[2] = {{static_cast<time_t>(seconds), static_cast<long>(nanoseconds)},
                                    {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, follow_links ? 0 : AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

void WriteLargeFile(const std::string& path, std::size_t size) {
  std::error_code ignored;
  stdfs::create_directories(stdfs::path(path).parent_path(), ignored);
  std::string block(1 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
  std::ofstream out(path, std::ios::binary);
  for (std::size_t written = 0; written < size; written += block.size()) {
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
  }
  if (!out) ADD_FAILURE() << "cannot write " << path;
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
  return out << state.kind << " of " << state.content.size() << " bytes, mode " << std::oct << state.mode
             << std::dec << ", mtime " << state.mtime_ns;
}

}  // namespace replivo::fs::test
