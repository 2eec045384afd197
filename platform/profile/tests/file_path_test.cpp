#include "platform/profile/file_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile/system_folders.h"

namespace replivo::profile {
namespace {

// Restores $TMPDIR and the program folder after each test.
class FilePathRule : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmpdir = std::getenv("TMPDIR");
    had_tmpdir_ = tmpdir != nullptr;
    if (had_tmpdir_) saved_tmpdir_ = tmpdir;
    OverrideProgramFolder("/opt/replivo");
  }
  void TearDown() override {
    if (had_tmpdir_) {
      ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    OverrideProgramFolder("");
  }

 private:
  bool had_tmpdir_ = false;
  std::string saved_tmpdir_;
};

struct PathCase {
  const char* name;
  const char* tmpdir;  // nullptr: unset
  std::string file_name;
  std::string path;
};

TEST_F(FilePathRule, MarkersAndTheProgramFolder) {
  const std::vector<PathCase> cases = {
      {"bare name goes to the program folder", nullptr, "Setings.ini", "/opt/replivo/Setings.ini"},
      {"backslash and colon are ordinary characters", nullptr, "C:\\a.ini",
       "/opt/replivo/C:\\a.ini"},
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
      {"case-sensitive", nullptr, "%WINDIR%x.ini", "/opt/replivo/%WINDIR%x.ini"},
      {"inserted text is not searched again", "/t/%sysdir%", "%tmpdir%x", "/t/%sysdir%/x"},
  };
  for (const PathCase& c : cases) {
    if (c.tmpdir) {
      ::setenv("TMPDIR", c.tmpdir, 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(ProfilePath(c.file_name), c.path) << c.name;
  }
}

TEST_F(FilePathRule, OverrideGetsASeparatorAndEmptyGoesBackToTheExecutable) {
  OverrideProgramFolder("/srv/app/");
  EXPECT_EQ(ProgramFolder(), "/srv/app/");
  OverrideProgramFolder("/srv/app");
  EXPECT_EQ(ProfilePath("a.ini"), "/srv/app/a.ini");

  OverrideProgramFolder("");
  const std::string expected =
      std::filesystem::canonical(PROFILE_TESTS_EXE_FOLDER).string() + "/";
  EXPECT_EQ(ProgramFolder(), expected) << "the test executable's own folder";
  EXPECT_EQ(ProfilePath("Setings.ini"), expected + "Setings.ini");
}

}  // namespace
}  // namespace replivo::profile
