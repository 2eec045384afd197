#include "platform/profile/file_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile/system_folders.h"
#include "platform/profile/tests/foreign_folder.h"
#include "platform/profile/tests/read_only_mount.h"
#include "platform/profile/tests/temp_folder.h"

namespace replivo::profile {
namespace {

// Sets an environment variable for the span of a test and puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(had_ ? old_.c_str() : nullptr); }
  void Set(const char* value) {
    if (value) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The program folder is a writable temporary folder (so a bare name stays
// in it); $TMPDIR is put back after each test.
class FilePathRule : public ::testing::Test {
 protected:
  void SetUp() override { OverrideProgramFolder(program_.Path()); }
  void TearDown() override { OverrideProgramFolder(""); }

  testing::TempFolder program_;
  ScopedEnv tmpdir_{"TMPDIR", std::getenv("TMPDIR")};
};

struct PathCase {
  const char* name;
  const char* tmpdir;  // nullptr: unset
  std::string file_name;
  std::string path;
};

TEST_F(FilePathRule, MarkersAndTheProgramFolder) {
  const std::string program = program_.Path();
  const std::vector<PathCase> cases = {
      {"bare name goes to the program folder", nullptr, "Setings.ini", program + "Setings.ini"},
      {"backslash and colon are ordinary characters", nullptr, "C:\\a.ini",
       program + "C:\\a.ini"},
      {"relative path used as it is", nullptr, "conf/Setings.ini", "conf/Setings.ini"},
      {"absolute path used as it is", nullptr, "/etc/x.ini", "/etc/x.ini"},
      {"windows folder", nullptr, "%windir%win.ini", "/etc/win.ini"},
      {"system folder", nullptr, "%sysdir%sys.ini", "/usr/lib/sys.ini"},
      {"temporary folder from TMPDIR", "/var/tmp/me", "%tmpdir%t.ini", "/var/tmp/me/t.ini"},
      {"TMPDIR with its separator", "/var/tmp/me/", "%tmpdir%t.ini", "/var/tmp/me/t.ini"},
      {"TMPDIR unset", nullptr, "%tmpdir%t.ini", "/tmp/t.ini"},
      {"TMPDIR empty", "", "%tmpdir%t.ini", "/tmp/t.ini"},
      {"every occurrence", nullptr, "%tmpdir%%tmpdir%x", "/tmp//tmp/x"},
      {"marker in the middle", nullptr, "a%sysdir%b", "a/usr/lib/b"},
      {"case-sensitive", nullptr, "%WINDIR%x.ini", program + "%WINDIR%x.ini"},
      {"inserted text is not searched again", "/t/%sysdir%", "%tmpdir%x", "/t/%sysdir%/x"},
  };
  for (const PathCase& c : cases) {
    tmpdir_.Set(c.tmpdir);
    EXPECT_EQ(ProfilePath(c.file_name), c.path) << c.name;
  }
}

TEST_F(FilePathRule, OverrideGetsASeparatorAndEmptyGoesBackToTheExecutable) {
  OverrideProgramFolder("/srv/app/");
  EXPECT_EQ(ProgramFolder(), "/srv/app/");
  std::string folder = program_.Path();
  folder.pop_back();
  OverrideProgramFolder(folder);
  EXPECT_EQ(ProfilePath("a.ini"), program_.Path() + "a.ini");

  OverrideProgramFolder("");
  const std::string expected =
      std::filesystem::canonical(PROFILE_TESTS_EXE_FOLDER).string() + "/";
  EXPECT_EQ(ProgramFolder(), expected) << "the test executable's own folder";
  EXPECT_EQ(ProfilePath("Setings.ini"), expected + "Setings.ini");
}

// Where a bare name goes when the program's folder may not take it: a table
// over the folder's state, a file already beside the program, and the
// user's folders in the environment.
TEST_F(FilePathRule, ABareNameLeavesAFolderThatCannotTakeItForTheUsersSettingsFolder) {
  testing::TempFolder home;
  const std::string missing = program_ / "not-there/";
  struct Case {
    const char* name;
    bool folder_exists;
    bool file_beside;
    const char* config;  // XDG_CONFIG_HOME; nullptr: unset
    const char* home;    // HOME; nullptr: unset
    std::string expected;
  };
  const std::string config = home / "cfg";
  const std::string config_with_separator = config + "/";
  const std::vector<Case> cases = {
      {"writable folder keeps it", true, false, config.c_str(), home.Path().c_str(),
       program_ / "Setings.ini"},
      {"missing folder, XDG_CONFIG_HOME", false, false, config.c_str(), home.Path().c_str(),
       config + "/replivo/Setings.ini"},
      {"missing folder, XDG_CONFIG_HOME with its separator", false, false, config_with_separator.c_str(),
       home.Path().c_str(), config + "/replivo/Setings.ini"},
      {"missing folder, no XDG_CONFIG_HOME: ~/.config", false, false, nullptr, home.Path().c_str(),
       home / ".config/replivo/Setings.ini"},
      {"relative XDG_CONFIG_HOME is ignored", false, false, "cfg", home.Path().c_str(),
       home / ".config/replivo/Setings.ini"},
      {"no user folder known: beside the program", false, false, nullptr, nullptr,
       missing + "Setings.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverrideProgramFolder(c.folder_exists ? program_.Path() : missing);
    ScopedEnv config_env("XDG_CONFIG_HOME", c.config);
    ScopedEnv home_env("HOME", c.home);
    EXPECT_EQ(ProfilePath("Setings.ini"), c.expected);
    EXPECT_EQ(ProfilePath("sub/Setings.ini"), "sub/Setings.ini") << "a path is never moved";
  }
}

// A system-wide install: the program's folder is on a read-only mount.
TEST_F(FilePathRule, AReadOnlyProgramFolderSendsANewFileToTheUserButKeepsAnExistingOne) {
  testing::TempFolder home;
  ScopedEnv config_env("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home_env("HOME", home.Path().c_str());
  testing::WriteBytes(program_ / "Kept.ini", "[path]\n");
  testing::ReadOnlyMount read_only(program_.Path());
  if (read_only.Error() != 0) GTEST_SKIP() << read_only.SkipReason();

  EXPECT_FALSE(FolderAcceptsNewFiles(program_.Path()));
  EXPECT_TRUE(FolderAcceptsNewFiles(home.Path()));
  EXPECT_EQ(ProfilePath("Setings.ini"), home / ".config/replivo/Setings.ini");
  EXPECT_EQ(ProfilePath("Kept.ini"), program_ / "Kept.ini") << "a portable copy stays portable";
}

TEST(SystemFolders, TheInstallFoldersByThePathAlone) {
  const struct {
    const char* folder;
    bool system;
  } cases[] = {
      {"/usr/bin/", true},        {"/usr/local/bin/", true}, {"/usr", true},         {"/opt/replivo/", true},
      {"/snap/replivo/12/", true}, {"/bin/", true},          {"/sbin/", true},       {"/lib/x86_64/", true},
      {"/lib64/", true},          {"/lib32/", true},         {"/libx32/", true},     {"/usrlocal/", false},
      {"/optional/", false},      {"/library/", false},      {"/home/me/bin/", false}, {"/tmp/build/", false},
      {"/", false},               {"/home/me/usr/bin/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(UnderSystemPrefix(c.folder), c.system) << c.folder;
}

// Started as root from where the package installs it, the program writes
// nothing beside itself: root too gets the per-user file. (Only looked at:
// nothing is written to /usr/bin.)
TEST_F(FilePathRule, AProgramInASystemFolderKeepsItsSettingsInTheUsersFolder) {
  testing::TempFolder home;
  ScopedEnv config_env("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home_env("HOME", home.Path().c_str());
  OverrideProgramFolder("/usr/bin");
  EXPECT_TRUE(IsSystemFolder("/usr/bin/"));
  EXPECT_EQ(ProfilePath("Setings.ini"), home / ".config/replivo/Setings.ini");
}

// A folder that someone else owns is a system folder for this user, even
// one that the user may write to (root may write anywhere) and one that
// already holds a settings file: that file is not this user's.
TEST_F(FilePathRule, AFolderOfAnotherUserKeepsNothingOfThisUsersBesideThePrograms) {
  testing::TempFolder home;
  ScopedEnv config_env("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home_env("HOME", home.Path().c_str());
  testing::WriteBytes(program_ / "Setings.ini", "[path]\nsourse=/root/Photos\n");
  EXPECT_FALSE(IsSystemFolder(program_.Path())) << "the user's own folder";
  EXPECT_EQ(ProfilePath("Setings.ini"), program_ / "Setings.ini");

  testing::ForeignFolder foreign(program_.Path());
  if (foreign.Error() != 0) GTEST_SKIP() << foreign.SkipReason();
  EXPECT_TRUE(IsSystemFolder(program_.Path()));
  EXPECT_EQ(ProfilePath("Setings.ini"), home / ".config/replivo/Setings.ini");
  EXPECT_EQ(ProfilePath("conf/Setings.ini"), "conf/Setings.ini") << "a path is never moved";

  // With no user's folder known there is no place for it at all.
  ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(ProfilePath("Setings.ini"), "");
}

}  // namespace
}  // namespace replivo::profile
