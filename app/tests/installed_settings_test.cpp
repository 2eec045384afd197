// The window installed where its user cannot write (a read-only mount of
// the program's folder, as /usr/bin is to a user): where its folders are
// kept, in both orders of a first run and a later one.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "app/tests/scheme_fixture.h"
#include "platform/profile/tests/foreign_folder.h"
#include "platform/profile/tests/read_only_mount.h"
#include "platform/profile/tests/user_folders.h"

namespace replivo::testing {
namespace {

class InstalledSettings : public SchemeTest {
 protected:
  void SetUp() override {
    SchemeTest::SetUp();
    photos_ = folder_.MakeFolder("photos");
    backup_ = folder_.MakeFolder("backup");
    music_ = folder_.MakeFolder("music");
  }

  void Pick(THIEditEx& box, const std::string& folder) {
    dialog_.Answer(folder);
    QTest::mouseClick(BrowseButtonOf(box), Qt::LeftButton);
  }
  // Closes the window as the user would; true when the close was accepted.
  // `stderr_text` receives what the close wrote on stderr.
  bool Close(std::string& stderr_text) {
    ::testing::internal::CaptureStderr();
    const bool closed = WindowOf(*Scheme().MainForm)->close();
    stderr_text = ::testing::internal::GetCapturedStderr();
    return closed;
  }
  // The program ends and starts again.
  TClassMainForm_5A05D00& Restart() {
    Destroy();
    for (const char* name : {"sourse", "dest", "Close"}) variables::Set(name, TData());
    SetLinksLive(false);
    return BuildAndStart();
  }

  static std::string Saved(const std::string& source, const std::string& dest) {
    return "[path]\nsourse=" + source + "\ndest=" + dest + "\n";
  }

  std::string photos_, backup_, music_;
};

TEST_F(InstalledSettings, ReadOnlyFromTheFirstRunTheFoldersLiveInTheUsersSettingsFolder) {
  UserFolders user;
  ReadOnlyMount read_only(program_folder_);
  if (read_only.Error() != 0) GTEST_SKIP() << read_only.SkipReason();

  TClassMainForm_5A05D00& first = BuildAndStart();
  EXPECT_EQ(first.SourceEdit->EditText(), "");
  Pick(*first.SourceEdit, photos_);
  Pick(*first.DestEdit, backup_);
  std::string said;
  ASSERT_TRUE(Close(said));
  EXPECT_EQ(said, "") << "a save that worked says nothing";
  EXPECT_EQ(ReadBytes(user.SettingsFile()), Saved(photos_, backup_));
  EXPECT_FALSE(SettingsExist());

  TClassMainForm_5A05D00& later = Restart();
  EXPECT_EQ(later.SourceEdit->EditText(), photos_);
  EXPECT_EQ(later.DestEdit->EditText(), backup_);
  Pick(*later.SourceEdit, music_);
  ASSERT_TRUE(Close(said));
  EXPECT_EQ(said, "");
  EXPECT_EQ(ReadBytes(user.SettingsFile()), Saved(music_, backup_));
}

TEST_F(InstalledSettings, AFolderThatTurnsReadOnlyKeepsItsFileAndAFailedSaveIsReported) {
  UserFolders user;
  TClassMainForm_5A05D00& first = BuildAndStart();
  Pick(*first.SourceEdit, photos_);
  Pick(*first.DestEdit, backup_);
  std::string said;
  ASSERT_TRUE(Close(said));
  ASSERT_EQ(Settings(), Saved(photos_, backup_)) << "a writable folder keeps the file beside the program";

  ReadOnlyMount read_only(program_folder_);
  if (read_only.Error() != 0) GTEST_SKIP() << read_only.SkipReason();
  TClassMainForm_5A05D00& later = Restart();
  EXPECT_EQ(later.SourceEdit->EditText(), photos_) << "the file beside the program is still read";
  Pick(*later.SourceEdit, music_);
  ASSERT_TRUE(Close(said)) << "the close goes on";
  EXPECT_FALSE(WindowOf(*later.MainForm)->isVisible());
  EXPECT_EQ(said, "replivo: cannot save the settings in " + SettingsPath() + ": " + std::strerror(EROFS) + "\n");
  EXPECT_EQ(Settings(), Saved(photos_, backup_));
  EXPECT_TRUE(user.Home().Names().empty()) << "the settings do not move on their own";
}

// Started by root from a folder that root does not own (as an installed
// program's folder is for every other user): the window neither opens on a
// Setings.ini that lies beside the program nor writes one there; its
// folders live in the per-user file, root's own.
TEST_F(InstalledSettings, RunFromAFolderOfAnotherUserTheFileBesideTheProgramIsLeftAlone) {
  UserFolders user;
  WriteSettings(Saved(music_, music_));
  ForeignFolder foreign(program_folder_);
  if (foreign.Error() != 0) GTEST_SKIP() << foreign.SkipReason();

  TClassMainForm_5A05D00& first = BuildAndStart();
  EXPECT_EQ(first.SourceEdit->EditText(), "") << "opened on another user's folders";
  Pick(*first.SourceEdit, photos_);
  Pick(*first.DestEdit, backup_);
  std::string said;
  ASSERT_TRUE(Close(said));
  EXPECT_EQ(said, "");
  EXPECT_EQ(ReadBytes(user.SettingsFile()), Saved(photos_, backup_));
  EXPECT_EQ(Settings(), Saved(music_, music_));

  TClassMainForm_5A05D00& later = Restart();
  EXPECT_EQ(later.SourceEdit->EditText(), photos_);
}

}  // namespace
}  // namespace replivo::testing
