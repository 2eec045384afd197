/*
 * Runs the folder-choosing element against a scripted dialog. Each test queues the dialog's
 * answers, starts a browse, and then compares the requests the dialog received and the events that
 * reached the two recorders. An answer holding a string is a confirmed choice, even when the
 * string is empty, while std::nullopt is a cancel. Answers are used up in the order they were
 * queued, one for each browse.
 */
#include "platform/elements/browse_ex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/elements/tests/visual_support.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/testing/scripted_folder_dialog.h"

namespace replivo {
namespace {

using testing::Recorder;

using testing::ScriptedFolderDialog;

class BrowseExTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    browser_.SetTitle("Выберите источник копирования файлов");
    browser_.SetStartDir("");
    browser_.SetRemember(true);
    browser_.onBrowse = chosen_.Link();
    browser_.onCancel = cancelled_.Link();
    ui::InstallFolderDialog(&dialog_);
  }
  void TearDown() override {
    // The installed dialog is a member of this fixture, so it is withdrawn before the fixture is
    // destroyed and no later test can reach a dead object.
    ui::InstallFolderDialog(nullptr);
    FormTest::TearDown();
  }

  void Browse() {
    TData none;
    browser_.doBrowse(none, 0);
  }

  // The recorders are declared before browser_ and so are destroyed after it; the links the
  // element holds never outlive their targets.
  ScriptedFolderDialog dialog_;
  Recorder chosen_;
  Recorder cancelled_;
  THIBrowseEx browser_;
};

TEST_F(BrowseExTest, AConfirmedFolderFiresItsPathAsAStringAndIsRememberedForNextTime) {
  dialog_.Answer(std::string("/home/user/Фото"));
  // The second browse is cancelled on purpose: its request shows which folder was remembered, and
  // the cancel leaves that folder as it was for the StartDir check.
  dialog_.Answer(std::nullopt);
  Browse();
  ASSERT_EQ(dialog_.Requests().size(), 1u);
  EXPECT_EQ(dialog_.Requests()[0].owner, form_->Window()) << "owned by the main window";
  EXPECT_EQ(dialog_.Requests()[0].title, std::string("Выберите источник копирования файлов"));
  EXPECT_EQ(dialog_.Requests()[0].initial_folder, std::string());
  ASSERT_EQ(chosen_.got.size(), 1u);
  EXPECT_EQ(chosen_.got[0].kind, kDataString);
  EXPECT_EQ(chosen_.got[0].sdata, "/home/user/Фото");
  EXPECT_TRUE(cancelled_.got.empty());

  Browse();
  ASSERT_EQ(dialog_.Requests().size(), 2u);
  EXPECT_EQ(dialog_.Requests()[1].initial_folder, std::string("/home/user/Фото"));
  EXPECT_EQ(browser_.StartDir(), "/home/user/Фото");
}

TEST_F(BrowseExTest, CancelFiresTheCancelOutputAndChangesNothing) {
  browser_.SetStartDir("/srv");
  dialog_.Answer(std::nullopt);
  Browse();
  EXPECT_TRUE(chosen_.got.empty());
  ASSERT_EQ(cancelled_.got.size(), 1u);
  EXPECT_TRUE(cancelled_.got[0].IsEmpty());
  EXPECT_EQ(browser_.StartDir(), "/srv");
}

TEST_F(BrowseExTest, ALocationWithoutAFileSystemPathGivesEmptyText) {
  // An empty string is still an answer, unlike std::nullopt, so onBrowse must fire and onCancel
  // must not.
  dialog_.Answer(std::string());
  Browse();
  ASSERT_EQ(chosen_.got.size(), 1u);
  EXPECT_EQ(chosen_.got[0].kind, kDataString);
  EXPECT_EQ(chosen_.got[0].sdata, "");
  EXPECT_TRUE(cancelled_.got.empty());
}

TEST_F(BrowseExTest, WithRememberOffTheInitialFolderStays) {
  browser_.SetRemember(false);
  browser_.SetStartDir("/start");
  dialog_.Answer(std::string("/picked"));
  dialog_.Answer(std::nullopt);
  Browse();
  Browse();
  ASSERT_EQ(dialog_.Requests().size(), 2u);
  EXPECT_EQ(dialog_.Requests()[1].initial_folder, std::string("/start"));
}

// A linked initial folder (the folder box's text) is read at each browse and
// stands before the remembered one; only a provider with no answer leaves
// the remembered one in force.
TEST_F(BrowseExTest, TheLinkedInitialFolderIsReadAtEachBrowseAndBeatsTheRememberedOne) {
  testing::Provider box;
  std::string shown = "/typed/in/the/box";
  // The provider reads `shown` by reference, so assigning to it between browses changes what the
  // next pull gives.
  box.answer = [&shown] { return TData::String(shown); };
  browser_.StartDirLink = box.Link();
  browser_.SetStartDir("/remembered");
  dialog_.Answer(std::nullopt);
  Browse();
  // Empty text counts as an answer from the link, so the second request must carry "" and not fall
  // back to "/remembered".
  shown = "";
  // Confirming here replaces "/remembered" even though a link is set, which is why the third
  // browse, with no answer from the link, starts at "/picked".
  dialog_.Answer(std::string("/picked"));
  Browse();
  box.answer = [] {
    TData none;
    none.kind = kDataNoAnswer;
    return none;
  };
  dialog_.Answer(std::nullopt);
  Browse();
  ASSERT_EQ(dialog_.Requests().size(), 3u);
  EXPECT_EQ(box.pulls, 3);
  EXPECT_EQ(dialog_.Requests()[0].initial_folder, "/typed/in/the/box");
  EXPECT_EQ(dialog_.Requests()[1].initial_folder, "") << "an empty box opens where the dialog chooses";
  EXPECT_EQ(dialog_.Requests()[2].initial_folder, "/picked") << "no answer: the remembered folder";
}

TEST_F(BrowseExTest, AnElementsOwnDialogStandsBeforeTheInstalledOne) {
  ScriptedFolderDialog own;
  own.Answer(std::string("/own"));
  browser_.SetDialog(&own);
  Browse();
  // Both dialogs are present at this point; the empty request list shows that the installed one
  // was not asked at all.
  EXPECT_TRUE(dialog_.Requests().empty());
  ASSERT_EQ(chosen_.got.size(), 1u);
  EXPECT_EQ(chosen_.got[0].sdata, "/own");
}

}  // namespace
}  // namespace replivo
