/*
 * Runs the profile's file functions on real files in a fresh temporary folder and compares the
 * resulting bytes, not only the values read back. Most tests use the default disk. Those that need
 * a failure, or need to know whether a write happened, pass a wrapper as the last argument; it
 * forwards to the default disk and counts replacements. The last test lets two threads write one
 * file, which checks that a whole read, change and replace is not interleaved with another.
 */
#include "platform/profile/profile_strings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/settings_disk.h"
#include "platform/profile/tests/temp_folder.h"

namespace replivo::profile {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// The real disk with failures switched in where a real one cannot be made to
// fail on demand (CI runs as root, so permissions do not stop a write). How
// the disk side itself fails (a full disk half way, a rename refused) is the
// file-system layer's to test; here it is what the profile makes of it.
class FaultyDisk final : public fs::SettingsDisk {
 public:
  int read_error = 0;     // non-zero: ReadSmallFile fails with it
  int replace_error = 0;  // non-zero: ReplaceFile fails with it, changing nothing
  // Counts attempts, failed ones included, because ReplaceFile adds to it before it looks at
  // replace_error.
  int replaces = 0;

  std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, int& error) override {
    if (read_error != 0) {
      // Both signals are needed: the empty result says there is no content, and the code tells
      // this failure from a file that is merely missing.
      error = read_error;
      return std::nullopt;
    }
    return fs::DefaultSettingsDisk().ReadSmallFile(path, limit, error);
  }
  int ReplaceFile(const std::string& path, std::string_view contents) override {
    ++replaces;
    if (replace_error != 0) return replace_error;
    return fs::DefaultSettingsDisk().ReplaceFile(path, contents);
  }
  int MakeSettingsFolder(const std::string& folder) override {
    return fs::DefaultSettingsDisk().MakeSettingsFolder(folder);
  }
};

// Codes that are neither "not found" nor anything the profile treats apart.
constexpr int kSomeError = 5;

// The section written to comes last, behind a comment, another section and a blank line, and has a
// key after "sourse". A write that lost or reordered a line, or turned CRLF into LF, would change
// these bytes.
const std::string kOldFile =
    "; kept\r\n[other]\r\nkey = value\r\n\r\n[path]\r\nsourse=/old\r\ndest=/d\r\n";

TEST(ProfileFile, MissingFileSectionOrKeyGiveTheDefault) {
  TempFolder folder;
  const std::string file = folder / "Setings.ini";
  EXPECT_EQ(ReadProfileString(file, "path", "sourse", "none"), "none");
  EXPECT_TRUE(folder.Names().empty()) << "reading creates no file";

  // "sourse" exists only in the other section here, so a search that ignored section borders would
  // return "/x" instead of the default.
  WriteBytes(file, "[other]\nsourse=/x\n[path]\ndest=/d\n");
  EXPECT_EQ(ReadProfileString(file, "path", "sourse", "none"), "none");
  // "paths" differs from the existing section by one trailing letter: a prefix match would wrongly
  // give "/d".
  EXPECT_EQ(ReadProfileString(file, "paths", "dest", ""), "");
  EXPECT_EQ(ReadProfileString(file, "PATH", "Dest", ""), "/d");
  EXPECT_EQ(ReadProfileString(folder.Path(), "path", "dest", "dir"), "dir") << "a folder is no file";
}

TEST(ProfileFile, FirstWritesOfAMissingFileGiveExactlyTheThreeLines) {
  TempFolder folder;
  const std::string file = folder / "Setings.ini";
  EXPECT_TRUE(WriteProfileString(file, "path", "sourse", ""));
  EXPECT_TRUE(WriteProfileString(file, "path", "dest", ""));
  EXPECT_EQ(ReadBytes(file), "[path]\nsourse=\ndest=\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"Setings.ini"}) << "no temporary file left";
}

TEST(ProfileFile, WriteKeepsTheRestOfTheFileAndReadsBack) {
  TempFolder folder;
  const std::string file = folder / "Setings.ini";
  WriteBytes(file, kOldFile);

  // Longer than the 32767 bytes a read returns: the file must hold all 40000, while reading back
  // gives only the first 32767.
  const std::string long_value(40000, 'p');
  EXPECT_TRUE(WriteProfileStrings(file, "path", {{"sourse", long_value}, {"new", "/n"}}));

  EXPECT_EQ(ReadBytes(file), "; kept\r\n[other]\r\nkey = value\r\n\r\n[path]\r\nsourse=" +
                                 long_value + "\r\ndest=/d\r\nnew=/n\r\n");
  EXPECT_EQ(ReadProfileString(file, "path", "sourse", ""), long_value.substr(0, 32767));
  EXPECT_EQ(ReadProfileString(file, "other", "KEY", ""), "value");
}

TEST(ProfileFile, FailedReadOrReplaceLeavesTheOldFile) {
  // The replaces column separates the two failures: 1 means the write got as far as replacing, 0
  // means it gave up after the failed read.
  const struct {
    const char* name;
    int read_error;
    int replace_error;
    int replaces;
  } cases[] = {
      {"replacing fails", 0, kSomeError, 1},
      {"existing file cannot be read: never replaced, its other lines would be lost", kSomeError, 0, 0},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string file = folder / "Setings.ini";
    WriteBytes(file, kOldFile);
    FaultyDisk disk;
    disk.read_error = c.read_error;
    disk.replace_error = c.replace_error;

    EXPECT_FALSE(WriteProfileString(file, "path", "sourse", "/new", disk)) << c.name;

    EXPECT_EQ(disk.replaces, c.replaces) << c.name;
    EXPECT_EQ(ReadBytes(file), kOldFile) << c.name;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Setings.ini"}) << c.name;
  }
}

TEST(ProfileFile, MissingFolderFailsAndCreatesNothing) {
  TempFolder folder;
  // The temporary folder's path already ends in the separator, so "missing" is appended directly.
  EXPECT_FALSE(WriteProfileString(folder / "missing" + fs::kSeparator + "Setings.ini", "path", "sourse", "/a"));
  EXPECT_TRUE(folder.Names().empty());
}

TEST(ProfileFile, WritingTheSameValueAgainLeavesTheFileAlone) {
  TempFolder folder;
  const std::string file = folder / "Setings.ini";
  WriteBytes(file, kOldFile);
  FaultyDisk disk;
  // "/old" is what kOldFile already holds, so success is reported with no replacement at all.
  EXPECT_TRUE(WriteProfileString(file, "path", "sourse", "/old", disk));
  EXPECT_EQ(disk.replaces, 0);
}

TEST(ProfileFileThreading, WritersOfOneFileKeepEachOthersKeys) {
  TempFolder folder;
  const std::string file = folder / "Setings.ini";
  auto writer = [&](const std::string& key) {
    // Each write replaces the whole file, so a writer working from a stale copy would put back the
    // other key's older value. Both keys must end at 49, the last value of their loops.
    for (int i = 0; i < 50; ++i) WriteProfileString(file, "path", key, std::to_string(i));
  };
  std::thread a(writer, "sourse");
  std::thread b(writer, "dest");
  a.join();
  b.join();
  EXPECT_EQ(ReadProfileString(file, "path", "sourse", ""), "49");
  EXPECT_EQ(ReadProfileString(file, "path", "dest", ""), "49");
}

}  // namespace
}  // namespace replivo::profile
