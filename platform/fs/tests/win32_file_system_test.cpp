// The Windows backend on real folders (under wine in CI), and its copy and
// settings-file replacement over the calls double for the failures a real
// disk does not produce on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/file_system_win32.h"
#include "platform/fs/testing/faulty_win32_calls.h"
#include "platform/fs/testing/temp_folder.h"
#include "platform/fs/win32_api.h"
// After windows.h: FSCTL_SET_REPARSE_POINT, which the lean windows.h leaves out.
#include <winioctl.h>
#include "platform/fs/win32_copy.h"
#include "platform/fs/win32_path.h"

namespace replivo::fs {
namespace {

using test::TempFolder;

// Goes through LongPath so that paths beyond the plain length limit work too. A path that cannot
// be looked up yields INVALID_FILE_ATTRIBUTES, which has all bits set and so would pass a test for
// any single attribute.
DWORD AttributesOf(const std::string& path) {
  std::wstring wide;
  EXPECT_EQ(win32::LongPath(path, wide), 0);
  return ::GetFileAttributesW(wide.c_str());
}

// Replaces the whole attribute set rather than adding to it, so FILE_ATTRIBUTE_NORMAL clears
// read-only and hidden. A failed ASSERT returns from this helper only; the calling test goes on.
void SetAttributes(const std::string& path, DWORD attributes) {
  std::wstring wide;
  ASSERT_EQ(win32::LongPath(path, wide), 0);
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), attributes)) << path;
}

// Collects one level of a folder through the backend's own search, marking folders with a trailing
// "/". If the search cannot be opened, the failure is recorded and an empty list returned, so a
// test expecting an empty folder still fails.
std::vector<std::string> Listing(FileSystem& disk, const std::string& folder) {
  std::vector<std::string> names;
  int error = 0;
  auto search = disk.OpenSearch(folder, error);
  EXPECT_NE(search, nullptr) << folder << ": " << error;
  if (!search) return names;
  DirEntry entry;
  while (search->Next(entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    names.push_back(entry.name + (entry.is_directory ? "/" : ""));
  }
  // A search returns names in the file system's order; sorting lets tests compare against a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Win32PathTest, LongFormsOfEverySpelling) {
  std::wstring path;
  // Slashes turn into backslashes, "." vanishes, ".." cancels "b", and the final separator goes,
  // which leaves a\c below the drive. Windows does none of this itself for a path that starts with
  // \\?\, so it must happen before the prefix is added.
  ASSERT_EQ(win32::LongPath("C:/a/./b/../c/", path), 0);
  EXPECT_EQ(path, L"\\\\?\\C:\\a\\c");
  ASSERT_EQ(win32::LongPath("C:\\", path), 0);
  EXPECT_EQ(path, L"\\\\?\\C:\\") << "a root keeps its separator";
  ASSERT_EQ(win32::LongPath("\\\\server\\share\\x", path), 0);
  EXPECT_EQ(path, L"\\\\?\\UNC\\server\\share\\x");
  ASSERT_EQ(win32::LongPath("\\\\?\\C:\\as is\\.", path), 0);
  EXPECT_EQ(path, L"\\\\?\\C:\\as is\\.") << "nothing is parsed in a \\\\?\\ path";
  // The byte 0xff cannot occur in UTF-8, so the conversion has to fail instead of putting in a
  // substitute character that would name a different file.
  EXPECT_EQ(win32::LongPath("bad \xff byte", path), ERROR_NO_UNICODE_TRANSLATION);
  // The opposite direction, with one character that takes two bytes in UTF-8 and one that takes
  // three.
  EXPECT_EQ(win32::ToUtf8(L"\u00fc\u30d5"), "\xc3\xbc\xe3\x83\x95");
}

TEST(Win32DiskKindTest, AFolderOnAFixedDriveIsOnALocalDisk) {
  // No share can be made here; the other side is the drive type's
  // DRIVE_REMOTE and the UNC device's final path.
  TempFolder temp;
  int error = 0;
  // The disk kind is asked of an open folder, not of a path, so the folder has to be opened first.
  const std::unique_ptr<Folder> folder = Default().OpenFolder(temp.path(), error);
  ASSERT_NE(folder, nullptr) << error;
  EXPECT_TRUE(Default().OnLocalDisk(*folder));
}

TEST(Win32TimeTest, FiletimeRoundTripsTo100Nanoseconds) {
  // A FILETIME counts steps of 100 ns from 1601, so each value here is a multiple of 100 ns. {-1,
  // 999'999'900} is 100 ns before 1970: the seconds go negative while the nanoseconds stay
  // positive. 4'102'444'800 no longer fits a signed 32-bit count of seconds.
  const FileTime cases[] = {{0, 0}, {1'700'000'000, 123'456'700}, {-1, 999'999'900}, {4'102'444'800, 100}};
  for (const FileTime& time : cases) {
    const FileTime back = FromFiletime(ToFiletime(time));
    EXPECT_EQ(back.seconds, time.seconds);
    EXPECT_EQ(back.nanoseconds, time.nanoseconds);
  }
}

// Both backends are built on the same calls object, so a fault, hook or count set there reaches
// copies and settings replacements alike. It must stay declared above them: members are
// constructed in order and destroyed in reverse, so the calls outlive their users.
class Win32FileSystemTest : public ::testing::Test {
 protected:
  TempFolder tmp{"replivo-win32"};
  FaultyWin32Calls calls;
  std::unique_ptr<FileSystem> disk = NewWin32FileSystem(calls);
  std::unique_ptr<SettingsDisk> settings = NewWin32SettingsDisk(calls);
};

TEST_F(Win32FileSystemTest, CopiesEveryByteAndTheTimeTo100Nanoseconds) {
  // The sizes sit around the chunk limit: nothing, one byte, just under a chunk, just over it (a
  // second chunk of one byte), and an exact multiple, where the last full chunk ends at the end of
  // the file.
  const std::size_t sizes[] = {0, 1, kWin32CopyChunk - 1, kWin32CopyChunk + 1, 3 * kWin32CopyChunk};
  for (const std::size_t size : sizes) {
    // The size doubles as the seed, so each round's content differs from the one before. Since dst
    // stays from round to round, a copy that did nothing would leave the earlier bytes and be
    // noticed.
    const std::string content = test::Pattern(size, static_cast<std::uint32_t>(size));
    test::WriteFile(tmp / "src", content);
    test::SetModificationTime(tmp / "src", 1'600'000'000, 123'456'700);
    std::vector<std::int64_t> copied;
    // The total must be the full size on every call, not just the last; the running count is kept
    // for the checks after the copy.
    const CopyProgress progress = [&](std::int64_t total, std::int64_t done) {
      EXPECT_EQ(total, static_cast<std::int64_t>(size));
      copied.push_back(done);
    };
    ASSERT_EQ(disk->CopyFile(tmp / "src", tmp / "dst", progress, nullptr), 0) << size;
    EXPECT_EQ(test::ReadFile(tmp / "dst"), content) << size;
    const std::optional<PathInfo> info = disk->Info(tmp / "dst");
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->is_directory);
    EXPECT_EQ(info->size, static_cast<std::int64_t>(size));
    EXPECT_EQ(info->last_write.seconds, 1'600'000'000);
    EXPECT_EQ(info->last_write.nanoseconds, 123'456'700);
    // A file of size 0 has no chunk to report, so its progress routine must stay silent; calling
    // back() on the empty vector would be undefined.
    if (size == 0) {
      EXPECT_TRUE(copied.empty());
    } else {
      EXPECT_EQ(copied.back(), static_cast<std::int64_t>(size));
      EXPECT_TRUE(std::is_sorted(copied.begin(), copied.end()));
    }
  }
  EXPECT_EQ(test::TreeOf(tmp.path()), (std::vector<std::string>{"dst", "src"}));
}

TEST_F(Win32FileSystemTest, LongAndNonAsciiPathsAndEitherSeparator) {
  // Far past the 260 characters of the plain form, in names that are not
  // ASCII.
  std::string folder = tmp.path();
  // Each round adds 61 bytes: a separator, "Ordner-", two bytes for the one non-ASCII letter, a
  // dash and 50 letters. Six rounds give 366 bytes, or 360 UTF-16 units, so the path is past 260
  // however short the temporary folder's own path is.
  for (int i = 0; i < 6; ++i) folder += "\\Ordner-\xc3\x9f" "-" + std::string(50, static_cast<char>('a' + i));
  ASSERT_GT(folder.size(), 330u);
  ASSERT_EQ(disk->MakeFolders(folder), 0);
  EXPECT_TRUE(disk->FolderExists(folder));
  // The literal is split because a hex escape swallows every hex digit after it: "\xaf" directly
  // followed by "c" would be read as the single escape \xafc.
  const std::string name = "\xc3\x9c" "n\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9 \xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab.txt";
  test::WriteFile(tmp / "small", "payload");
  ASSERT_EQ(disk->CopyFile(tmp / "small", folder + "/" + name, nullptr, nullptr), 0) << "'/' taken as a separator";
  EXPECT_EQ(Listing(*disk, folder), std::vector<std::string>{name});
  int error = 0;
  EXPECT_EQ(disk->ReadWholeFile(folder + "\\" + name, error), "payload");
  // The settings verb has to handle the same long path, including the temporary file and the move
  // that replace the content.
  EXPECT_EQ(settings->ReplaceFile(folder + "\\" + name, "changed"), 0);
  EXPECT_EQ(disk->ReadWholeFile(folder + "\\" + name, error), "changed");
  // Listing looks one level deep, so only the first of the six nested folders appears. The capital
  // O sorts before the small s.
  EXPECT_EQ(Listing(*disk, tmp.path()), (std::vector<std::string>{std::string("Ordner-\xc3\x9f" "-") + std::string(50, 'a') + "/", "small"}));
}

TEST_F(Win32FileSystemTest, FolderIdentityIsTheSameFolderWhateverTheSpelling) {
  test::MakeFolders(tmp / "a\\b");
  int error = 0;
  const auto one = disk->OpenSearch(tmp / "a", error);
  // Mixed separators, a step down and back up, and a trailing slash still lead to the folder "a".
  const auto two = disk->OpenSearch(tmp.path() + "/a/b/../", error);
  const auto other = disk->OpenSearch(tmp / "a\\b", error);
  ASSERT_TRUE(one && two && other);
  EXPECT_EQ(one->Id(), two->Id());
  EXPECT_NE(one->Id(), other->Id());

  test::WriteFile(tmp / "file", "x");
  // Opening a search on a file gives ERROR_DIRECTORY, which keeps it apart from the missing name
  // tested next.
  EXPECT_EQ(disk->OpenSearch(tmp / "file", error), nullptr);
  EXPECT_EQ(error, ERROR_DIRECTORY);
  EXPECT_EQ(disk->OpenSearch(tmp / "missing", error), nullptr);
  EXPECT_TRUE(IsNotFound(error)) << error;
  EXPECT_EQ(disk->MakeFolder(tmp / "a"), ERROR_ALREADY_EXISTS);
}

TEST_F(Win32FileSystemTest, ReplacesAndKeepsTheSourcesAttributes) {
  test::WriteFile(tmp / "src", "new");
  // The old content is longer than the new, so a copy that wrote over it without shortening it
  // would leave a visible tail.
  test::WriteFile(tmp / "dst", "old and longer");
  SetAttributes(tmp / "src", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(disk->CopyFile(tmp / "src", tmp / "dst", nullptr, nullptr), 0);
  EXPECT_EQ(test::ReadFile(tmp / "dst"), "new");
  // Only the two bits under test are compared, because the system may set others, such as the
  // archive bit, by itself.
  const DWORD kept = AttributesOf(tmp / "dst") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(kept, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  // Windows refuses to delete a read-only file, so both are reset before the fixture removes its
  // folder.
  SetAttributes(tmp / "src", FILE_ATTRIBUTE_NORMAL);
  SetAttributes(tmp / "dst", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32FileSystemTest, RefusesWhatIsNoFileAndASourceBeingWritten) {
  test::MakeFolder(tmp / "folder");
  EXPECT_EQ(disk->CopyFile(tmp / "folder", tmp / "dst", nullptr, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsNotFound(disk->CopyFile(tmp / "missing", tmp / "dst", nullptr, nullptr)));

  // Another program has the source open for writing: refused, not copied
  // while it may change.
  test::WriteFile(tmp / "busy", "being written");
  std::wstring wide;
  ASSERT_EQ(win32::LongPath(tmp / "busy", wide), 0);
  // The writer itself shares reading, so the refusal has to come from the copy's side: its open
  // does not share writing, which collides with the write access already held.
  const HANDLE writer = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(disk->CopyFile(tmp / "busy", tmp / "dst", nullptr, nullptr), ERROR_SHARING_VIOLATION);
  ::CloseHandle(writer);
  EXPECT_EQ(test::TreeOf(tmp.path()), (std::vector<std::string>{"busy"}));
}

// A dry run's check of a source: the copy's own answer, the source opened
// as the copy opens it and nothing written.
TEST_F(Win32FileSystemTest, TheCheckOfASourceAnswersAsItsCopy) {
  test::WriteFile(tmp / "file", "data");
  test::MakeFolder(tmp / "folder");
  test::WriteFile(tmp / "busy", "being written");
  std::wstring wide;
  ASSERT_EQ(win32::LongPath(tmp / "busy", wide), 0);
  const HANDLE writer = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // A source that turns out to be no file on a disk (a device, a pipe).
  struct NoDisk final : FaultyWin32Calls {
    // The file underneath is real and opens normally; only the reported type is changed, so a
    // refusal must come from asking for the type.
    DWORD Type(HANDLE) override { return FILE_TYPE_CHAR; }
  } no_disk;
  const std::unique_ptr<FileSystem> device_disk = NewWin32FileSystem(no_disk);
  const struct {
    const char* story;
    std::string source;
    std::function<void(FaultyWin32Calls&)> fault;
    int error;
    FileSystem* on = nullptr;  // the fixture's disk when null
  } cases[] = {
      {"a file", tmp / "file", nullptr, 0},
      {"a folder", tmp / "folder", nullptr, kIsFolderCode},
      {"nothing there", tmp / "missing", nullptr, ERROR_FILE_NOT_FOUND},
      {"no folder there", tmp / "gone\\file", nullptr, ERROR_PATH_NOT_FOUND},
      {"open for writing elsewhere", tmp / "busy", nullptr, ERROR_SHARING_VIOLATION},
      {"no read allowed", tmp / "file", [](auto& c) { c.Fail(Win32Call::kCreateSource, ERROR_ACCESS_DENIED); },
       ERROR_ACCESS_DENIED},
      {"the kind cannot be told", tmp / "file", [](auto& c) { c.Fail(Win32Call::kType, ERROR_IO_DEVICE); },
       ERROR_IO_DEVICE},
      {"the information cannot be read", tmp / "file",
       [](auto& c) { c.Fail(Win32Call::kGetInformation, ERROR_IO_DEVICE); }, ERROR_IO_DEVICE},
      {"a device", tmp / "file", nullptr, ERROR_INVALID_PARAMETER, device_disk.get()},
  };
  // Each case runs twice under the same conditions, first as a check and then as a copy, and both
  // must give the same code. That keeps a dry run from promising what the real run would refuse.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.story);
    FileSystem& on = c.on != nullptr ? *c.on : *disk;
    const test::FolderState before = test::SnapshotOf(tmp.path());
    calls.Reset();
    if (c.fault) c.fault(calls);
    EXPECT_EQ(on.CheckReadable(c.source), c.error);
    // The snapshot below would miss a temporary file that was made and removed again; the count of
    // create calls would not.
    EXPECT_EQ(calls.Count(Win32Call::kCreateTemp), 0);
    EXPECT_EQ(test::SnapshotOf(tmp.path()), before) << "the check wrote nothing";
    calls.Reset();
    // The reset above also cleared the fault, so it has to be armed again for the copy.
    if (c.fault) c.fault(calls);
    EXPECT_EQ(on.CopyFile(c.source, tmp / "copy", nullptr, nullptr), c.error) << "the copy's answer";
    calls.Reset();
    std::error_code ignored;
    // The case that succeeds leaves a copy behind; removing it lets the next case start without
    // one.
    std::filesystem::remove(test::FsPath(tmp / "copy"), ignored);
  }
  ::CloseHandle(writer);
}

// What may still change while the source is open without write sharing:
// its times (attribute access shares with anything). A copy over such a
// change is not kept; the same copy with the source left alone is.
TEST_F(Win32FileSystemTest, ASourceWhoseTimeChangesDuringItsCopyIsNotKept) {
  // Three chunks, so that there is still data to read when the time changes.
  test::WriteFile(tmp / "src", test::Pattern(3 * kWin32CopyChunk, 5));
  test::SetModificationTime(tmp / "src", 1'600'000'000, 0);
  test::WriteFile(tmp / "dst", "old");
  std::wstring wide;
  ASSERT_EQ(win32::LongPath(tmp / "src", wide), 0);
  // The hook sees every call the backend makes and acts only when the read count is 2, so the
  // source is touched once, in the middle of the copy.
  calls.SetHook([&](Win32Call call, const wchar_t*) {
    if (call != Win32Call::kRead || calls.Count(Win32Call::kRead) != 2) return;
    const HANDLE toucher = ::CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(toucher, INVALID_HANDLE_VALUE) << ::GetLastError();
    // One minute after the time set at the start: a clear difference, with the content left alone.
    const FILETIME later = ToFiletime(FileTime{1'600'000'060, 0});
    EXPECT_TRUE(::SetFileTime(toucher, nullptr, nullptr, &later));
    ::CloseHandle(toucher);
  });
  EXPECT_EQ(disk->CopyFile(tmp / "src", tmp / "dst", nullptr, nullptr), kSourceChangedCode);
  calls.SetHook(nullptr);
  EXPECT_EQ(test::ReadFile(tmp / "dst"), "old");
  EXPECT_EQ(test::TreeOf(tmp.path()), (std::vector<std::string>{"dst", "src"})) << "no temporary file left";
  // The source now carries the later time from the start and nothing touches it during this copy,
  // so it is accepted. The refusal was about a change, not about the time itself.
  EXPECT_EQ(disk->CopyFile(tmp / "src", tmp / "dst", nullptr, nullptr), 0);
  EXPECT_EQ(test::ReadFile(tmp / "dst"), test::ReadFile(tmp / "src"));
}

// Windows says ERROR_PATH_NOT_FOUND for a missing folder on the path and
// for a file standing where a folder would be; the look tells them apart.
TEST_F(Win32FileSystemTest, ALookBelowAFileIsNotAFolderAndBelowAMissingFolderIsMissing) {
  test::WriteFile(tmp / "file", "x");
  const Look below_file = disk->Info(tmp / "file" + "\\deeper\\x.txt");
  // Both cases count as missing; only the error code shows whether a file blocks the path or
  // nothing is there.
  EXPECT_TRUE(below_file.missing());
  EXPECT_EQ(below_file.error, kNotFolderCode);
  const Look below_missing = disk->Info(tmp / "gone" + "\\deeper\\x.txt");
  EXPECT_TRUE(below_missing.missing());
  EXPECT_TRUE(IsNotFound(below_missing.error)) << below_missing.error;
  const Look missing = disk->Info(tmp / "gone");
  EXPECT_TRUE(missing.missing());
  EXPECT_TRUE(IsNotFound(missing.error));
  // A folder in the way of a file, and a file in the way of a folder, as
  // the pass meets them.
  test::MakeFolder(tmp / "folder");
  // The existing folder must be neither replaced nor filled with the file.
  EXPECT_EQ(disk->CopyFile(tmp / "file", tmp / "folder", nullptr, nullptr), kIsFolderCode);
  // MakeFolder gives the same code whether the name is held by a file or by a folder, so a caller
  // that needs to know must look.
  EXPECT_EQ(disk->MakeFolder(tmp / "file"), kExistsCode);
  EXPECT_EQ(disk->MakeFolder(tmp / "folder"), kExistsCode);
}

// A junction at `link` (an empty folder made for it) to the folder
// `target`, as any user may make one; false with `why` where this system
// cannot (wine before reparse points).
bool MakeJunction(const std::string& link, const std::string& target, std::string& why) {
  std::wstring wide_link, wide_target;
  if (win32::LongPath(link, wide_link) != 0 || win32::LongPath(target, wide_target) != 0) return false;
  if (!::CreateDirectoryW(wide_link.c_str(), nullptr)) {
    why = "no folder for the junction: " + std::to_string(::GetLastError());
    return false;
  }
  // The mount point's data: its substitute name in the NT spelling
  // ("\??\C:\..."), then its print name, each ended by a zero.
  const std::wstring substitute = L"\\??\\" + wide_target.substr(4);
  const std::wstring print = wide_target.substr(4);
  // For the target C:\t the names have 8 and 4 characters, each with a closing zero: (9 + 5) * 2 =
  // 28 bytes.
  const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  // Eight bytes hold the tag, the data length and a reserved field, eight more the four offsets
  // and lengths, then come the names; with 28 bytes of names that makes 44. The vector starts
  // zeroed, which leaves the reserved field at 0.
  std::vector<char> buffer(8 + 8 + names);
  auto put16 = [&](std::size_t at, std::size_t value) {
    // The value is cut to 16 bits, the width of these fields, so the names must stay below 64 KiB
    // together. Copying bytes avoids writing through a misaligned pointer.
    const WORD word = static_cast<WORD>(value);
    std::memcpy(buffer.data() + at, &word, sizeof word);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, sizeof tag);
  put16(4, 8 + names);                                              // ReparseDataLength
  put16(8, 0);                                                      // SubstituteNameOffset
  put16(10, substitute.size() * sizeof(wchar_t));                   // SubstituteNameLength
  // Offsets count bytes from the start of the names, at byte 16 of the buffer. Lengths leave out
  // the closing zero but this offset must step over it: for C:\t the substitute name has length 16
  // and the print name starts at 18.
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));             // PrintNameOffset
  put16(14, print.size() * sizeof(wchar_t));                        // PrintNameLength
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));
  // Backup semantics are needed to open a folder at all, and the reparse flag opens the entry
  // itself instead of following it.
  const HANDLE handle = ::CreateFileW(wide_link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  DWORD returned = 0;
  const BOOL made = handle != INVALID_HANDLE_VALUE &&
                    ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  // Read before CloseHandle, which may overwrite the thread's last error.
  const DWORD error = ::GetLastError();
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  // Success is believed only if the folder really carries the reparse attribute. Otherwise the
  // plain folder made above is removed, so that a failed try does not leave an ordinary folder
  // under the link's name.
  if (!made || (::GetFileAttributesW(wide_link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    why = "no junction (FSCTL_SET_REPARSE_POINT: " + std::to_string(made ? 0 : error) + ")";
    ::RemoveDirectoryW(wide_link.c_str());
    return false;
  }
  return true;
}

// A folder symbolic link, where the privilege or developer mode allows one.
bool MakeFolderSymbolicLink(const std::string& link, const std::string& target, std::string& why) {
  std::wstring wide_link, wide_target;
  if (win32::LongPath(link, wide_link) != 0 || win32::LongPath(target, wide_target) != 0) return false;
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const BOOL made = ::CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(),
                                          SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged);
  const DWORD attributes = ::GetFileAttributesW(wide_link.c_str());
  // Wine's CreateSymbolicLinkW says it made one and makes nothing.
  if (!made || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    why = "no folder symbolic link (CreateSymbolicLinkW: " + std::to_string(made ? 0 : ::GetLastError()) + ")";
    return false;
  }
  return true;
}

TEST_F(Win32FileSystemTest, FoldersBelowARootStayBelowItThroughJunctionsAndLinks) {
  test::MakeFolders(tmp / "root/a/b");
  test::MakeFolders(tmp / "outside");
  test::WriteFile(tmp / "root/file", "f");
  int error = 0;
  const std::unique_ptr<Folder> root = disk->OpenFolder(tmp / "root", error);
  ASSERT_NE(root, nullptr) << error;
  // The empty relative path stands for the root itself, and both separators are accepted.
  for (const char* relative : {"", "a", "a\\b", "a/b"}) {
    EXPECT_NE(disk->OpenFolderBeneath(*root, relative, error), nullptr) << relative << ": " << error;
  }
  const std::unique_ptr<Folder> b = disk->OpenFolderBeneath(*root, "a\\b", error);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(disk->MakeFolderAt(*b, "made"), 0);
  EXPECT_TRUE(disk->FolderExists(tmp / "root/a/b/made"));
  EXPECT_EQ(disk->MakeFolderAt(*b, "made"), kExistsCode);
  // A file stops the walk with the same code whether it is the last part of the path or stands in
  // the middle.
  for (const char* relative : {"file", "file\\below"}) {
    EXPECT_EQ(disk->OpenFolderBeneath(*root, relative, error), nullptr) << relative;
    EXPECT_EQ(error, kNotFolderCode) << relative;
  }
  EXPECT_EQ(disk->OpenFolderBeneath(*root, "missing\\below", error), nullptr);
  EXPECT_TRUE(IsNotFound(error)) << error;

  struct Kind {
    const char* name;
    bool (*make)(const std::string& link, const std::string& target, std::string& why);
  };
  std::string skipped;
  // The kind is part of the link names, so both kinds can live under one root without clashing.
  for (const Kind& kind : {Kind{"junction", MakeJunction}, Kind{"symlink", MakeFolderSymbolicLink}}) {
    SCOPED_TRACE(kind.name);
    const std::string out = std::string("out-") + kind.name;
    const std::string in = std::string("in-") + kind.name;
    std::string why;
    // If either link cannot be made, this kind is noted and left out, while the other still gets
    // its turn.
    if (!kind.make(tmp / ("root/" + out), tmp / "outside", why) ||
        !kind.make(tmp / ("root/" + in), tmp / "root/a", why)) {
      skipped += why + "; ";
      continue;
    }
    // The second path leaves the root and also names folders that do not exist. The answer must
    // still be "outside": the walk stops at the link and does not go on to report what is missing
    // behind it.
    for (const std::string& relative : {out, out + "\\missing\\below"}) {
      EXPECT_EQ(disk->OpenFolderBeneath(*root, relative, error), nullptr) << relative;
      EXPECT_EQ(error, kOutsideCode) << relative;
    }
    // A link is not refused as such. This one leads to root/a, still below the root, so "b" behind
    // it is the real root/a/b, as the folder made through it shows.
    const std::unique_ptr<Folder> inside = disk->OpenFolderBeneath(*root, in + "\\b", error);
    ASSERT_NE(inside, nullptr) << error;
    EXPECT_EQ(disk->MakeFolderAt(*inside, kind.name), 0);
    EXPECT_TRUE(disk->FolderExists(tmp / ("root/a/b/" + std::string(kind.name))));
    // The link's own name is taken, so making a folder there fails even though the link points
    // elsewhere.
    EXPECT_EQ(disk->MakeFolderAt(*root, out), kExistsCode);
    // None of the refused walks may have created anything on the far side.
    EXPECT_TRUE(Listing(*disk, tmp / "outside").empty());
  }
  // Skipping comes last, after every check that needs no links and after the kinds that could be
  // made.
  if (!skipped.empty()) GTEST_SKIP() << "links this system cannot make: " << skipped;
}

TEST_F(Win32FileSystemTest, CancelBeforeDuringAndFromAnotherThreadLeavesTheDestination) {
  const std::string content = test::Pattern(4 * kWin32CopyChunk, 7);
  test::WriteFile(tmp / "src", content);
  test::WriteFile(tmp / "dst", "old");
  const test::FolderState before = test::SnapshotOf(tmp.path());

  // The flag is set before the copy starts, so even the open of the source must not happen.
  std::atomic<std::int32_t> cancel{1};
  EXPECT_EQ(disk->CopyFile(tmp / "src", tmp / "dst", nullptr, &cancel), kCancelledCode);
  EXPECT_EQ(calls.Count(Win32Call::kCreateSource), 0) << "nothing opened once cancelled";

  cancel = 0;
  int chunks = 0;
  // The callback raises the flag from inside the copy. With four chunks to go through, a count of
  // exactly 1 shows that the flag is looked at before the next chunk is reported.
  const CopyProgress cancel_after_first = [&](std::int64_t, std::int64_t) {
    ++chunks;
    cancel = 1;
  };
  EXPECT_EQ(disk->CopyFile(tmp / "src", tmp / "dst", cancel_after_first, &cancel), kCancelledCode);
  EXPECT_EQ(chunks, 1);
  EXPECT_EQ(test::SnapshotOf(tmp.path()), before);

  // Another thread sets the flag while the copy waits in its second read.
  cancel = 0;
  // Two flags make the threads take turns: the hook announces a read and waits, the stopper
  // cancels and lets it go. No sleeping is involved, but a copy that never reached the hook's wait
  // would leave the stopper spinning and the join hanging.
  std::atomic<bool> reading{false}, cancelled{false};
  calls.SetHook([&](Win32Call call, const wchar_t*) {
    if (call != Win32Call::kRead || calls.Count(Win32Call::kRead) < 2) return;
    reading = true;
    while (!cancelled) std::this_thread::yield();
  });
  std::thread stopper([&] {
    while (!reading) std::this_thread::yield();
    // The cancel flag must be set before the release; the other way round, the copy could leave
    // the hook and go on without seeing it.
    cancel = 1;
    cancelled = true;
  });
  EXPECT_EQ(disk->CopyFile(tmp / "src", tmp / "dst", nullptr, &cancel), kCancelledCode);
  stopper.join();
  EXPECT_EQ(test::SnapshotOf(tmp.path()), before);
}

TEST_F(Win32FileSystemTest, EveryFailingCallLeavesTheDestinationAndNoTemporaryFile) {
  const struct {
    const char* name;
    std::function<void(FaultyWin32Calls&)> fault;
    int error;
    // Two cases use a read-only source, so that the attribute has been or is being put on the
    // temporary file when the failure comes. Such a file cannot simply be deleted, and the cleanup
    // must still get rid of it.
    DWORD source_attributes = FILE_ATTRIBUTE_NORMAL;
  } cases[] = {
      {"the source is gone by the open", [](auto& c) { c.Fail(Win32Call::kCreateSource, ERROR_FILE_NOT_FOUND); },
       ERROR_FILE_NOT_FOUND},
      {"the source's attributes cannot be read", [](auto& c) { c.Fail(Win32Call::kGetInformation, ERROR_IO_DEVICE); },
       ERROR_IO_DEVICE},
      {"no temporary file can be made", [](auto& c) { c.Fail(Win32Call::kCreateTemp, ERROR_ACCESS_DENIED); },
       ERROR_ACCESS_DENIED},
      {"a read fails half way", [](auto& c) { c.Fail(Win32Call::kRead, ERROR_CRC, 1); }, ERROR_CRC},
      {"the disk fills up", [](auto& c) { c.FailWritesAfter(kWin32CopyChunk + 10); }, ERROR_DISK_FULL},
      {"short writes, then a write fails",
       [](auto& c) {
         // With transfers capped at 1000 bytes a write may finish only part of what it was given,
         // so the copy has to carry on from there until the injected error stops it.
         c.LimitTransfers(1000);
         c.Fail(Win32Call::kWrite, ERROR_WRITE_FAULT, 5);
       },
       ERROR_WRITE_FAULT},
      {"the time cannot be set", [](auto& c) { c.Fail(Win32Call::kSetTime, ERROR_INVALID_FUNCTION); },
       ERROR_INVALID_FUNCTION},
      {"a late write error at close", [](auto& c) { c.Fail(Win32Call::kClose, ERROR_DISK_FULL, 0, 1); },
       ERROR_DISK_FULL},
      {"the attributes cannot be set", [](auto& c) { c.Fail(Win32Call::kSetAttributes, ERROR_ACCESS_DENIED, 0, 1); },
       ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_READONLY},
      {"the move fails (read-only attribute already on the temporary file)",
       [](auto& c) { c.Fail(Win32Call::kMove, ERROR_ACCESS_DENIED); }, ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_READONLY},
  };
  for (const auto& c : cases) {
    // Each case has a folder of its own, so leftovers of one failure cannot hide or cause another.
    TempFolder folder{"replivo-win32-fault"};
    // Two full chunks and a rest of 5 bytes, so faults can strike between chunks as well as at the
    // first.
    test::WriteFile(folder / "src", test::Pattern(2 * kWin32CopyChunk + 5, 11));
    test::WriteFile(folder / "dst", "old");
    SetAttributes(folder / "src", c.source_attributes);
    // Taken after the attributes are set, so that this change by the test is not mistaken for one
    // by the copy.
    const test::FolderState before = test::SnapshotOf(folder.path());
    calls.Reset();
    c.fault(calls);
    EXPECT_EQ(disk->CopyFile(folder / "src", folder / "dst", nullptr, nullptr), c.error) << c.name;
    calls.Reset();
    EXPECT_EQ(test::SnapshotOf(folder.path()), before) << c.name;
    // The read-only attribute has to go before the folder is removed at the end of the round.
    SetAttributes(folder / "src", FILE_ATTRIBUTE_NORMAL);
  }
}

// A run that flushes has each copy flushed before it is put in place: an
// older copy is only ever replaced by data that is on the disk, and a flush
// that fails leaves it.
TEST_F(Win32FileSystemTest, AFlushedCopyIsFlushedBeforeItIsPutInPlace) {
  test::WriteFile(tmp / "src", test::Pattern(kWin32CopyChunk + 3, 5));
  int error = 0;
  const std::unique_ptr<WriteBack> write_back = disk->OpenWriteBack(tmp.path(), error);
  ASSERT_TRUE(write_back) << error;
  ASSERT_EQ(disk->CopyFile(tmp / "src", tmp / "plain", nullptr, nullptr), 0);
  EXPECT_EQ(calls.Count(Win32Call::kFlush), 0) << "a plain copy is not flushed";
  ASSERT_EQ(disk->CopyFileFlushed(tmp / "src", tmp / "flushed", nullptr, nullptr, *write_back), 0);
  EXPECT_EQ(calls.Count(Win32Call::kFlush), 1);
  EXPECT_EQ(test::ReadFile(tmp / "flushed"), test::ReadFile(tmp / "src"));
  test::WriteFile(tmp / "from/f", "relative");
  test::MakeFolders(tmp / "to");
  const std::unique_ptr<Folder> from = disk->OpenFolder(tmp / "from", error);
  const std::unique_ptr<Folder> to = disk->OpenFolder(tmp / "to", error);
  ASSERT_TRUE(from && to) << error;
  // One relative name serves both sides: it is read below the first open folder and written below
  // the second.
  ASSERT_EQ(disk->CopyFileAtFlushed(*from, *to, "f", nullptr, nullptr, *write_back), 0);
  // The count runs on from the earlier copy, so 2 means exactly one more flush.
  EXPECT_EQ(calls.Count(Win32Call::kFlush), 2);
  EXPECT_EQ(test::ReadFile(tmp / "to/f"), "relative");

  test::WriteFile(tmp / "dst", "old");
  const test::FolderState before = test::SnapshotOf(tmp.path());
  // Armed only now, after the copies that had to succeed; the failed flush must keep the new data
  // from being moved over the old file.
  calls.Fail(Win32Call::kFlush, ERROR_IO_DEVICE);
  EXPECT_EQ(disk->CopyFileFlushed(tmp / "src", tmp / "dst", nullptr, nullptr, *write_back), ERROR_IO_DEVICE);
  calls.Reset();
  EXPECT_EQ(test::SnapshotOf(tmp.path()), before);
  // Each copy was flushed on its own before its move, so the final flush has no work left and
  // reports success.
  EXPECT_EQ(disk->Flush(*write_back), 0) << "nothing is left to wait for";
}

// Each fault hits a different step of the replacement: making the temporary file, writing,
// flushing, moving. The flush is not asked for here, so its failure showing up means that
// ReplaceFile flushes by itself and gives up when that fails.
TEST_F(Win32FileSystemTest, EveryFailingReplaceLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    const char* name;
    std::function<void(FaultyWin32Calls&)> fault;
    int error;
  } cases[] = {
      {"no temporary file", [](auto& c) { c.Fail(Win32Call::kCreateTemp, ERROR_ACCESS_DENIED); }, ERROR_ACCESS_DENIED},
      {"the disk fills up half way", [](auto& c) { c.FailWritesAfter(10); }, ERROR_DISK_FULL},
      {"the flush fails", [](auto& c) { c.Fail(Win32Call::kFlush, ERROR_IO_DEVICE); }, ERROR_IO_DEVICE},
      {"the move fails", [](auto& c) { c.Fail(Win32Call::kMove, ERROR_SHARING_VIOLATION); }, ERROR_SHARING_VIOLATION},
  };
  const std::string old = "[path]\r\nsourse=C:\\old\r\n";
  for (const auto& c : cases) {
    TempFolder folder{"replivo-win32-replace"};
    test::WriteFile(folder / "Setings.ini", old);
    calls.Reset();
    c.fault(calls);
    // The new content is 23 + 100 = 123 bytes, so the case that fails writes after 10 bytes breaks
    // off inside it. It also starts with the old content, which is why the check below compares
    // the whole file.
    EXPECT_EQ(settings->ReplaceFile(folder / "Setings.ini", old + std::string(100, 'n')), c.error) << c.name;
    calls.Reset();
    EXPECT_EQ(test::ReadFile(folder / "Setings.ini"), old) << c.name;
    EXPECT_EQ(test::TreeOf(folder.path()), std::vector<std::string>{"Setings.ini"}) << c.name;
  }
}

// A handle that leads to no file on a disk (a pipe, a console, a device)
// is refused before anything is read; a file that grows past the limit
// while it is read is refused after reading no more than one byte past it.
TEST_F(Win32FileSystemTest, ASmallReadRefusesWhatIsNoDiskFileAndAFileGrowingPastTheLimit) {
  class PipeCalls final : public FaultyWin32Calls {
   public:
    // The file on the disk is ordinary; only its reported type says pipe.
    DWORD Type(HANDLE) override { return FILE_TYPE_PIPE; }
  } pipe_calls;
  const std::string file = tmp / "Setings.ini";
  test::WriteFile(file, "[path]\r\n");
  int error = 0;
  EXPECT_FALSE(NewWin32SettingsDisk(pipe_calls)->ReadSmallFile(file, 1000, error).has_value());
  EXPECT_EQ(error, kNotRegularFileCode);
  EXPECT_EQ(pipe_calls.Count(Win32Call::kRead), 0);

  bool grown = false;
  // The file has 8 bytes when it is opened, well within the limit of 1000, and grows to 50,000
  // just as the first read begins. A size looked up beforehand is therefore out of date, and the
  // limit has to hold on the bytes actually read.
  calls.SetHook([&](Win32Call call, const wchar_t*) {
    if (call != Win32Call::kRead || grown) return;
    grown = true;
    test::WriteFile(file, test::Pattern(50'000));
  });
  error = 0;
  EXPECT_FALSE(settings->ReadSmallFile(file, 1000, error).has_value());
  EXPECT_TRUE(grown);
  EXPECT_EQ(error, kTooLargeCode);
  // Together with grown being true this means exactly one read: getting 1001 bytes already proves
  // the file too large, so the rest is not fetched.
  EXPECT_LE(calls.Count(Win32Call::kRead), 1);
}

}  // namespace
}  // namespace replivo::fs
