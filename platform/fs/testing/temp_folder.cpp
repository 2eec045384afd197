/*
 * Builds files, folders, links and times on the real disk for tests, and reads them back. Failed
 * building steps are reported to GoogleTest right here, so the helpers that build return nothing
 * for a caller to check. WriteFile makes the parents through MakeFolders, and SnapshotOf joins
 * ReadFile with a platform look at each entry, so that two snapshots can be compared with ==. The
 * helpers share no state of their own; all that passes between calls is what is on the disk.
 */
#include "platform/fs/testing/temp_folder.h"

#ifdef _WIN32
#include "platform/fs/file_system_win32.h"
#include "platform/fs/win32_api.h"
#include "platform/fs/win32_path.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

namespace replivo::fs::test {

namespace stdfs = std::filesystem;

// The same seed gives the same bytes on every platform, and a shorter pattern is the start of a
// longer one.
std::string Pattern(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after a few steps.
    // With seed 0 the state goes from 1 to 1015568748, whose top byte is 60.
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::string& content) {
  MakeFolders(Utf8(FsPath(path).parent_path()));
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

// EXPECT does not stop the test: after a failed open this still returns, with "".
std::string ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string ContentOf(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void MakeFolder(const std::string& path) {
  std::error_code error;
  // create_directory gives false without an error when the folder is there already, so that fails
  // here too. ASSERT leaves only this function; the caller goes on.
  ASSERT_TRUE(stdfs::create_directory(FsPath(path), error)) << path << ": " << error.message();
}

void MakeFolders(const std::string& path) {
  // The parent of a bare file name is the empty path, and there is nothing to make for it.
  if (path.empty()) return;
  std::error_code error;
  stdfs::create_directories(FsPath(path), error);
  // The error is checked and not the result, which is false also when the folders were there
  // before.
  if (error) ADD_FAILURE() << "cannot make " << path << ": " << error.message();
}

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling one counts. A look that fails for
  // another reason gives false.
  return stdfs::symlink_status(FsPath(path), error).type() != stdfs::file_type::not_found && !error;
}

void MakeLink(const std::string& target, const std::string& link) {
  std::error_code error;
  stdfs::create_symlink(FsPath(target), FsPath(link), error);
  if (error) ADD_FAILURE() << "cannot make the link " << link << ": " << error.message();
}

std::int64_t MtimeNs(const std::string& path) {
  const std::optional<FileTime> time = Default().LastWriteTime(path);
  if (!time) return -1;
  return time->seconds * 1'000'000'000 + time->nanoseconds;
}

namespace {

// std::tm counts years from 1900 and months from 0: January 2020 becomes 120 and 0. tm_isdst stays
// 0, which means standard time.
std::tm CalendarTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

}  // namespace

std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local = CalendarTime(year, month, day, hour, minute, second);
  // With -1 mktime finds out itself whether summer time applies; the 0 from CalendarTime would
  // shift a summer date by an hour where clocks change.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

// UtcTime(2020, 1, 1, 0) gives 1'577'836'800, whatever the machine's time zone.
std::int64_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm utc = CalendarTime(year, month, day, hour, minute, second);
#ifdef _WIN32
  return static_cast<std::int64_t>(::_mkgmtime(&utc));
#else
  return static_cast<std::int64_t>(::timegm(&utc));
#endif
}

#ifdef _WIN32

void SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds,
                         bool follow_links) {
  std::wstring wide;
  ASSERT_EQ(win32::LongPath(path, wide), 0) << path;
  // Backup semantics are what lets CreateFileW open a folder; the reparse flag opens a link itself
  // and not its target.
  const HANDLE file = ::CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": error " << ::GetLastError();
  const FILETIME time = ToFiletime(FileTime{seconds, static_cast<std::int32_t>(nanoseconds)});
  // The result is kept until the handle is closed, since a failing ASSERT returns at once and
  // would leak it.
  const BOOL ok = ::SetFileTime(file, nullptr, &time, &time);
  ::CloseHandle(file);
  ASSERT_TRUE(ok) << path;
}

namespace {

struct Look {
  bool found = false;
  DWORD attributes = 0;
  std::int64_t mtime_ns = 0;
};

Look LookAt(const std::string& path) {
  Look look;
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (win32::LongPath(path, wide) != 0 || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    return look;
  }
  const FileTime time = FromFiletime(data.ftLastWriteTime);
  look.found = true;
  look.attributes = data.dwFileAttributes;
  look.mtime_ns = time.seconds * 1'000'000'000 + time.nanoseconds;
  return look;
}

}  // namespace

#else

void SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds,
                         bool follow_links) {
  // utimensat takes the access time first, then the modification time. Nanoseconds must stay below
  // 1'000'000'000.
  const struct timespec times[2] = {{static_cast<time_t>(seconds), static_cast<long>(nanoseconds)},
                                    {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, follow_links ? 0 : AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

#endif

void WriteLargeFile(const std::string& path, std::size_t size) {
  std::error_code ignored;
  stdfs::create_directories(FsPath(path).parent_path(), ignored);
  std::string block(1 << 20, '\0');
  // 131 and 251 share no factor, so any 251 neighbouring bytes within a block differ. Every block
  // holds the same bytes.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
  std::ofstream out(FsPath(path), std::ios::binary);
  for (std::size_t written = 0; written < size; written += block.size()) {
    // The last block is cut to what is left: for 2.5 MiB the writes are 1 MiB, 1 MiB and 512 KiB.
    // Size 0 leaves an empty file.
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
  }
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::string> TreeOf(const std::string& folder, bool with_folders) {
  std::vector<std::string> entries;
  std::error_code error;
  const stdfs::path root = FsPath(folder);
  // A folder that cannot be opened gives an empty list, not a test failure.
  for (auto it = stdfs::recursive_directory_iterator(root, error); !error && it != stdfs::end(it);
       it.increment(error)) {
    // Relative paths spelled with '/' on every platform, so that one
    // expectation serves both.
    const std::string relative = Utf8(stdfs::relative(it->path(), root).generic_u8string());
    // is_directory follows links, so a link to a folder needs the second test to be listed as a
    // plain entry.
    if (it->is_directory() && !it->is_symlink()) {
      if (with_folders) entries.push_back(relative + "/");
    } else {
      entries.push_back(relative);
    }
  }
  // Directory order is unspecified; sorting lets a test compare with a fixed list.
  std::sort(entries.begin(), entries.end());
  return entries;
}

FolderState SnapshotOf(const std::string& folder) {
  FolderState state;
  std::error_code error;
  stdfs::directory_iterator it(FsPath(folder), error);
  if (error) {
    ADD_FAILURE() << "cannot open " << folder << ": " << error.message();
    return state;
  }
  for (; it != stdfs::directory_iterator(); it.increment(error)) {
    const std::string name = Utf8(it->path().filename());
    const std::string path = folder + kSeparator + name;
    EntryState& item = state[name];
#ifdef _WIN32
    const Look look = LookAt(path);
    item.mode = look.attributes;
    item.mtime_ns = look.mtime_ns;
#else
    struct stat info {};
    ::lstat(path.c_str(), &info);
    item.mode = info.st_mode;
    item.mtime_ns = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
#endif
    // The kind comes from the entry itself, so a link is never read through, and content is filled
    // for regular files only.
    const stdfs::file_status status = it->symlink_status(error);
    if (stdfs::is_symlink(status)) {
      item.kind = "link";
    } else if (stdfs::is_regular_file(status)) {
      item.kind = "file";
      item.content = ReadFile(path);
    } else if (stdfs::is_directory(status)) {
      item.kind = "folder";
    } else {
      item.kind = "other";
    }
  }
  return state;
}

// Gives the content's size in place of its bytes, to keep failure messages short. std::oct sticks
// to the stream, so std::dec must come before the time.
std::ostream& operator<<(std::ostream& out, const EntryState& state) {
  return out << state.kind << " of " << state.content.size() << " bytes, mode " << std::oct << state.mode
             << std::dec << ", mtime " << state.mtime_ns;
}

}  // namespace replivo::fs::test
