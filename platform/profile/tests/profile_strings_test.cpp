#include "platform/profile/profile_strings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/tests/temp_folder.h"

namespace replivo::profile {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// The real disk with failures switched in where a real one cannot be made to
// fail on demand (CI runs as root, so permissions do not stop a write).
class FaultyDisk final : public ProfileDisk {
 public:
  int read_error = 0;          // non-zero: ReadFile fails with it
  bool fail_write = false;     // the temporary file gets half its bytes, then the write fails
  bool fail_rename = false;
  int renames = 0;

  std::optional<std::string> ReadFile(const std::string& path, int& error) override {
    if (read_error != 0) {
      error = read_error;
      return std::nullopt;
    }
    return DefaultDisk().ReadFile(path, error);
  }
  bool WriteTempBeside(const std::string& target, std::string_view contents,
                       std::string& temp_path) override {
    if (!fail_write) return DefaultDisk().WriteTempBeside(target, contents, temp_path);
    DefaultDisk().WriteTempBeside(target, contents.substr(0, contents.size() / 2), temp_path);
    return false;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    ++renames;
    return !fail_rename && DefaultDisk().Rename(from, to);
  }
  void Remove(const std::string& path) override { DefaultDisk().Remove(path); }
};

const std::string kOldFile =
    "; kept\r\n[other]\r\nkey = value\r\n\r\n[path]\r\nsourse=/old\r\ndest=/d\r\n";

TEST(ProfileFile, MissingFileSectionOrKeyGiveTheDefault) {
  TempFolder folder;
  const std::string file = folder / "Setings.ini";
  EXPECT_EQ(ReadProfileString(file, "path", "sourse", "none"), "none");
  EXPECT_TRUE(folder.Names().empty()) << "reading creates no file";

  WriteBytes(file, "[other]\nsourse=/x\n[path]\ndest=/d\n");
  EXPECT_EQ(ReadProfileString(file, "path", "sourse", "none"), "none");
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

  const std::string long_value(40000, 'p');
  EXPECT_TRUE(WriteProfileStrings(file, "path", {{"sourse", long_value}, {"new", "/n"}}));

  EXPECT_EQ(ReadBytes(file), "; kept\r\n[other]\r\nkey = value\r\n\r\n[path]\r\nsourse=" +
                                 long_value + "\r\ndest=/d\r\nnew=/n\r\n");
  EXPECT_EQ(ReadProfileString(file, "path", "sourse", ""), long_value.substr(0, 32767));
  EXPECT_EQ(ReadProfileString(file, "other", "KEY", ""), "value");
}

TEST(ProfileFile, NewFileKeepsTheOldFilesPermissionBits) {
  TempFolder folder;
  const std::string file = folder / "Setings.ini";
  WriteBytes(file, kOldFile);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  EXPECT_TRUE(WriteProfileString(file, "path", "sourse", "/new"));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

struct FailureCase {
  const char* name;
  int read_error;
  bool fail_write;
  bool fail_rename;
};

TEST(ProfileFile, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const std::vector<FailureCase> cases = {
      {"rename fails", 0, false, true},
      {"write fails half way (full disk)", 0, true, false},
      {"existing file cannot be read", EACCES, false, false},
  };
  for (const FailureCase& c : cases) {
    TempFolder folder;
    const std::string file = folder / "Setings.ini";
    WriteBytes(file, kOldFile);
    FaultyDisk disk;
    disk.read_error = c.read_error;
    disk.fail_write = c.fail_write;
    disk.fail_rename = c.fail_rename;

    EXPECT_FALSE(WriteProfileString(file, "path", "sourse", "/new", disk)) << c.name;

    EXPECT_EQ(ReadBytes(file), kOldFile) << c.name;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Setings.ini"}) << c.name;
  }
}

TEST(ProfileFile, MissingFolderFailsAndCreatesNothing) {
  TempFolder folder;
  EXPECT_FALSE(WriteProfileString(folder / "missing/Setings.ini", "path", "sourse", "/a"));
  EXPECT_TRUE(folder.Names().empty());
}

TEST(ProfileFile, WritingTheSameValueAgainLeavesTheFileAlone) {
  TempFolder folder;
  const std::string file = folder / "Setings.ini";
  WriteBytes(file, kOldFile);
  FaultyDisk disk;
  EXPECT_TRUE(WriteProfileString(file, "path", "sourse", "/old", disk));
  EXPECT_EQ(disk.renames, 0);
}

TEST(ProfileFileThreading, WritersOfOneFileKeepEachOthersKeys) {
  TempFolder folder;
  const std::string file = folder / "Setings.ini";
  auto writer = [&](const std::string& key) {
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
