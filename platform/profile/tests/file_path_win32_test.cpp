// The file path rule on Windows: either separator makes a path, and the
// markers are the system's own folders (checked against the environment
// Windows sets up, not against the calls the code makes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <process.h>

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

// The program folder is a temporary one that takes new files.
class FilePathRuleWin32 : public ::testing::Test {
 protected:
  void SetUp() override { OverrideProgramFolder(program_.path()); }
  void TearDown() override {
    OverrideProgramFolder("");
    if (saved_appdata_) _putenv_s("APPDATA", saved_appdata_->c_str());
  }
  // Points %APPDATA% at `value` for the test.
  void SetAppData(const std::string& value) {
    if (!saved_appdata_) saved_appdata_ = Env("APPDATA");
    _putenv_s("APPDATA", value.c_str());
  }

  fs::test::TempFolder program_{"replivo-program"};
  std::optional<std::string> saved_appdata_;
};

TEST_F(FilePathRuleWin32, EitherSeparatorMakesAPathAndABareNameGoesBesideTheProgram) {
  const std::string beside = program_.path() + "\\";
  const struct {
    const char* name;
    std::string file_name, path;
  } cases[] = {
      {"bare name", "Setings.ini", beside + "Setings.ini"},
      {"backslash", "conf\\Setings.ini", "conf\\Setings.ini"},
      {"slash", "conf/Setings.ini", "conf/Setings.ini"},
      {"absolute", "D:\\x.ini", "D:\\x.ini"},
      {"case-sensitive marker", "%WINDIR%x.ini", beside + "%WINDIR%x.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfilePath(c.file_name), c.path) << c.name;
}

// A program folder that takes no new file (here: one that is not there)
// sends a bare name to %APPDATA%\replivo\; a relative %APPDATA% is no
// folder, and the roaming application-data folder stands in for it.
TEST_F(FilePathRuleWin32, ABareNameGoesToTheUsersAppDataWhenTheProgramFolderTakesNoFile) {
  OverrideProgramFolder(program_.path() + "\\gone");
  fs::test::TempFolder appdata("replivo-appdata");
  SetAppData(appdata.path());
  EXPECT_EQ(ProfilePath("Setings.ini"), appdata.path() + "\\replivo\\Setings.ini");
  EXPECT_EQ(UserConfigFolder(), appdata.path() + "\\");

  SetAppData("relative\\appdata");
  const std::string roaming = UserConfigFolder();
  ASSERT_GE(roaming.size(), 3u);
  EXPECT_EQ(roaming[1], ':') << roaming;
  EXPECT_EQ(roaming.back(), '\\');
  EXPECT_EQ(ProfilePath("Setings.ini"), roaming + "replivo\\Setings.ini");
}

TEST_F(FilePathRuleWin32, AFolderAcceptsNewFilesWhenOneCanBeMadeThereAndKeepsNoneOfIt) {
  EXPECT_TRUE(FolderAcceptsNewFiles(program_.path()));
  EXPECT_TRUE(fs::test::TreeOf(program_.path(), true).empty()) << "the probe is gone";
  EXPECT_FALSE(FolderAcceptsNewFiles(program_.path() + "\\gone"));
  fs::test::WriteFile(program_.path() + "\\file", "x");
  EXPECT_FALSE(FolderAcceptsNewFiles(program_.path() + "\\file"));
  EXPECT_FALSE(FolderAcceptsNewFiles(""));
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

// An installed program runs from Program Files (or the Windows folder) and
// keeps nothing beside itself there, also where it may write (an
// administrator, or wine, may write there): its settings go to %APPDATA%,
// and a settings file already beside it is not its user's.
TEST_F(FilePathRuleWin32, AProgramUnderProgramFilesKeepsItsSettingsInAppData) {
  const std::string program_files = Env("ProgramFiles");
  const std::string windir = Env("WINDIR");
  ASSERT_FALSE(program_files.empty()) << "Windows sets ProgramFiles for every process";
  std::string with_slashes = program_files + "\\Replivo\\";
  std::replace(with_slashes.begin(), with_slashes.end(), '\\', '/');
  const struct {
    std::string folder;
    bool system;
  } cases[] = {
      {program_files + "\\Replivo\\", true}, {Lower(program_files) + "\\Replivo\\", true},
      {with_slashes, true},                   {program_files, true},
      {program_files + "x\\Replivo\\", false}, {windir + "\\", true},
      {program_.path() + "\\", false},        {"D:\\Tools\\Replivo\\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(UnderSystemPrefix(c.folder), c.system) << c.folder;

  fs::test::TempFolder appdata("replivo-appdata");
  SetAppData(appdata.path());
  const std::filesystem::path installed =
      fs::test::FsPath(program_files) / fs::test::FsPath("Replivo test " + std::to_string(::_getpid()));
  std::error_code error;
  std::filesystem::create_directories(installed, error);
  if (!error) fs::test::WriteFile(fs::test::Utf8(installed / "Setings.ini"), "[path]\r\nsourse=C:\\admin\r\n");
  OverrideProgramFolder(fs::test::Utf8(installed));
  EXPECT_TRUE(IsSystemFolder(ProgramFolder()));
  EXPECT_EQ(ProfilePath("Setings.ini"), appdata.path() + "\\replivo\\Setings.ini");
  std::filesystem::remove_all(installed, error);
}

TEST_F(FilePathRuleWin32, DefaultProgramFolderIsTheExecutables) {
  OverrideProgramFolder("");
  std::string expected = fs::test::Utf8(std::filesystem::canonical(fs::test::FsPath(PROFILE_TESTS_EXE_FOLDER)));
  if (expected.back() != '\\') expected += '\\';
  EXPECT_EQ(Lower(ProgramFolder()), Lower(expected));
}

}  // namespace
}  // namespace replivo::profile
