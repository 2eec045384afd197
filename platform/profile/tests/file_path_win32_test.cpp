// The file path rule on Windows: either separator makes a path, and the
// markers are the system's own folders (checked against the environment
// Windows sets up, not against the calls the code makes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/testing/temp_folder.h"
#include "platform/profile/file_path.h"
#include "platform/profile/system_folders.h"

namespace replivo::profile {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class FilePathRuleWin32 : public ::testing::Test {
 protected:
  void SetUp() override { OverrideProgramFolder("C:\\Program Files\\Replivo"); }
  void TearDown() override { OverrideProgramFolder(""); }
};

TEST_F(FilePathRuleWin32, EitherSeparatorMakesAPathAndABareNameGoesBesideTheProgram) {
  const struct {
    const char* name;
    std::string file_name, path;
  } cases[] = {
      {"bare name", "Setings.ini", "C:\\Program Files\\Replivo\\Setings.ini"},
      {"backslash", "conf\\Setings.ini", "conf\\Setings.ini"},
      {"slash", "conf/Setings.ini", "conf/Setings.ini"},
      {"absolute", "D:\\x.ini", "D:\\x.ini"},
      {"case-sensitive marker", "%WINDIR%x.ini", "C:\\Program Files\\Replivo\\%WINDIR%x.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfilePath(c.file_name), c.path) << c.name;
}

TEST_F(FilePathRuleWin32, MarkersAreTheWindowsSystemAndTemporaryFolders) {
  const std::string windir = Env("WINDIR");
  ASSERT_FALSE(windir.empty()) << "Windows sets WINDIR for every process";
  EXPECT_EQ(Lower(ProfilePath("%windir%win.ini")), Lower(windir + "\\win.ini"));
  EXPECT_EQ(Lower(ProfilePath("%sysdir%sys.ini")), Lower(windir + "\\system32\\sys.ini"));

  const std::string temp = Env("TMP").empty() ? Env("TEMP") : Env("TMP");
  ASSERT_FALSE(temp.empty());
  const std::string expected = temp.back() == '\\' ? temp : temp + "\\";
  EXPECT_EQ(Lower(ProfilePath("%tmpdir%t.ini")), Lower(expected + "t.ini"));
}

TEST_F(FilePathRuleWin32, DefaultProgramFolderIsTheExecutables) {
  OverrideProgramFolder("");
  std::string expected = fs::test::Utf8(std::filesystem::canonical(fs::test::FsPath(PROFILE_TESTS_EXE_FOLDER)));
  if (expected.back() != '\\') expected += '\\';
  EXPECT_EQ(Lower(ProgramFolder()), Lower(expected));
}

}  // namespace
}  // namespace replivo::profile
