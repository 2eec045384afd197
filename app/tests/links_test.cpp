// The scheme's links: each of the 46 with its index, the points that stay
// unlinked, and links that are bound but inert until the window starts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/tests/scheme_fixture.h"

namespace replivo::testing {
namespace {

using LinksTest = SchemeTest;

// One row of the link table: a link of the built scheme beside the value it should equal. `actual`
// is a reference while `expected` is a value built for the row, so the rows are only good for as
// long as the scheme's elements live.
struct ExpectedLink {
  // Used only to label a failure; the comparison itself never looks at it.
  int number;
  const EventLink& actual;
  EventLink expected;  // method, target and index
};

// The method is named by the caller and `Element` is deduced from the pointer:
// Target<&THIHub::doEvent>(s.StartupHub, 0) needs no second template argument.
template <auto Method, class Element>
EventLink Target(const std::unique_ptr<Element>& element, std::uint16_t index) {
  // The link gets a raw pointer; the element still belongs to the scheme's unique_ptr.
  return EventLink::To<Method>(element.get(), index);
}

TEST_F(LinksTest, EveryLinkIsBoundToItsTargetWithItsIndex) {
  TClassMainForm_5A05D00& s = Build();
  // Event links aim at do... methods; rows 25 to 31, 34, 43 and 44 are data links, aimed at a
  // method that supplies a value, such as `Value` or `CurrentText`. The index depends on the
  // method, not the element: on ErrorMemo `doClear` takes 1 and `doAdd` takes 0. Rows 21 and 22
  // share target, method and index, so the run's start and end reach CloseSetter alike.
  const ExpectedLink links[] = {
      {1, s.MainForm->onStart, Target<&THIHub::doEvent>(s.StartupHub, 0)},
      {2, s.StartupHub->Output(1), Target<&THIGVarContainer::doLoad>(s.SettingsStore, 0)},
      {3, s.StartupHub->Output(2), Target<&THIEditEx::doText>(s.SourceEdit, 1)},
      {4, s.StartupHub->Output(3), Target<&THIEditEx::doText>(s.DestEdit, 1)},
      {5, s.MainForm->onClose, Target<&THIHub::doEvent>(s.CloseHub, 0)},
      {6, s.SourceEdit->onBrowse, Target<&THIBrowseEx::doBrowse>(s.SourceBrowser, 0)},
      {7, s.SourceBrowser->onBrowse, Target<&THIGlobalVar::doValue>(s.SourceVar, 0)},
      {8, s.SourceVar->onValue, Target<&THIEditEx::doText>(s.SourceEdit, 1)},
      {9, s.DestEdit->onBrowse, Target<&THIBrowseEx::doBrowse>(s.DestBrowser, 0)},
      {10, s.DestBrowser->onBrowse, Target<&THIGlobalVar::doValue>(s.DestVar, 0)},
      {11, s.DestVar->onValue, Target<&THIEditEx::doText>(s.DestEdit, 1)},
      {12, s.CopyButton->onClick, Target<&THIHub::doEvent>(s.CopyHub, 0)},
      {13, s.Worker->onExecute, Target<&THIHub::doEvent>(s.RunHub, 0)},
      {14, s.RunHub->Output(1), Target<&THIMemo::doClear>(s.ErrorMemo, 1)},
      {15, s.RunHub->Output(2), Target<&THIReplivo::doStart>(s.Updater, 0)},
      {16, s.CancelButton->onClick, Target<&THIHub::doEvent>(s.CancelHub, 0)},
      {17, s.Updater->onProgress, Target<&THIProgressBar::doPosition>(s.TotalProgress, 0)},
      {18, s.Updater->onFileProgress, Target<&THIProgressBar::doPosition>(s.FileProgress, 0)},
      {19, s.Updater->onFileNames, Target<&THILabel::doText>(s.FileNamesLabel, 0)},
      {20, s.Updater->onError, Target<&THIMemo::doAdd>(s.ErrorMemo, 0)},
      {21, s.Updater->onStart, Target<&THIGlobalVar::doValue>(s.CloseSetter, 0)},
      {22, s.Updater->onEnd, Target<&THIGlobalVar::doValue>(s.CloseSetter, 0)},
      {23, s.CloseSetter->onValue, Target<&THIFormatStr::doFormat>(s.CountsFormat, 0)},
      {24, s.CountsFormat->onResult, Target<&THIStatusBar::doText>(s.StatusLine, 0)},
      {25, s.MainForm->ClosePermission, Target<&THIGlobalVar::Value>(s.CloseReader, 0)},
      {26, s.Updater->SourceLink, Target<&THIGlobalVar::Value>(s.SourceVar, 0)},
      {27, s.Updater->DestLink, Target<&THIGlobalVar::Value>(s.DestVar, 0)},
      {28, s.SourceEdit->Text, Target<&THIGlobalVar::Value>(s.SourceVar, 0)},
      {29, s.DestEdit->Text, Target<&THIGlobalVar::Value>(s.DestVar, 0)},
      {30, s.CountsFormat->Param(1), Target<&THIReplivo::SourceCountText>(s.Updater, 0)},
      {31, s.CountsFormat->Param(2), Target<&THIReplivo::DestCountText>(s.Updater, 1)},
      {32, s.CancelHub->Output(1), Target<&THIThread::doStop>(s.Worker, 0)},
      {33, s.CancelHub->Output(2), Target<&THIReplivo::doStop>(s.Updater, 1)},
      {34, s.Updater->StoppedLink, Target<&THIThread::Stopped>(s.Worker, 0)},
      {35, s.CopyHub->Output(1), Target<&THIEditEx::doSendText>(s.SourceEdit, 0)},
      {36, s.CopyHub->Output(2), Target<&THIEditEx::doSendText>(s.DestEdit, 0)},
      {37, s.CopyHub->Output(3), Target<&THIThread::doStart>(s.Worker, 0)},
      {38, s.CloseHub->Output(1), Target<&THIEditEx::doSendText>(s.SourceEdit, 0)},
      {39, s.CloseHub->Output(2), Target<&THIEditEx::doSendText>(s.DestEdit, 0)},
      {40, s.CloseHub->Output(3), Target<&THIGVarContainer::doSave>(s.SettingsStore, 1)},
      {41, s.SourceEdit->onText, Target<&THIGlobalVar::doValue>(s.SourceShown, 0)},
      {42, s.DestEdit->onText, Target<&THIGlobalVar::doValue>(s.DestShown, 0)},
      {43, s.SourceBrowser->StartDirLink, Target<&THIEditEx::CurrentText>(s.SourceEdit, 0)},
      {44, s.DestBrowser->StartDirLink, Target<&THIEditEx::CurrentText>(s.DestEdit, 0)},
      {45, s.Updater->onFlush, Target<&THILabel::doText>(s.FileNamesLabel, 0)},
      {46, s.Updater->onOutcome, Target<&THILabel::doText>(s.FileNamesLabel, 0)},
  };
  for (const ExpectedLink& link : links) {
    SCOPED_TRACE("link " + std::to_string(link.number));
    // An unbound link ends the whole test here, while a mismatch below lets the later rows still
    // be checked.
    ASSERT_TRUE(link.actual.Bound());
    // Three separate checks show which part differs: if link 8 reached `doText` with index 0
    // instead of 1, only the index check would fail.
    EXPECT_EQ(link.actual.target, link.expected.target);
    EXPECT_EQ(link.actual.method, link.expected.method);
    EXPECT_EQ(link.actual.index, link.expected.index);
  }
}

TEST_F(LinksTest, PointsOutsideTheTableStayUnlinked) {
  TClassMainForm_5A05D00& s = Build();
  // The pairs refer to the links themselves, so the loop reads their state in the built scheme.
  const std::pair<const char*, const EventLink&> unlinked[] = {
      {"Updater NameWidth", s.Updater->NameWidthLink},
      {"SourceBrowser cancel", s.SourceBrowser->onCancel},
      {"DestBrowser cancel", s.DestBrowser->onCancel},
      {"ErrorMemo change", s.ErrorMemo->onChange},
      {"StatusLine change", s.StatusLine->onChange},
      {"CloseReader value output", s.CloseReader->onValue},
      {"SourceShown value output", s.SourceShown->onValue},
      {"DestShown value output", s.DestShown->onValue},
  };
  for (const auto& [name, link] : unlinked) EXPECT_FALSE(link.Bound()) << name;
  // The sizes match the outputs in the table above: RunHub has links 14 and 15, StartupHub 2 to 4.
  // An added output would have no row there, and shows up here instead.
  EXPECT_EQ(s.RunHub->onEvent.size(), 2u);
  EXPECT_EQ(s.StartupHub->onEvent.size(), 3u);
  EXPECT_EQ(s.CopyHub->onEvent.size(), 3u);
  EXPECT_EQ(s.CloseHub->onEvent.size(), 3u);
  // This spelling is also the key under [path] in the settings and the variable name read in the
  // next test, so it has to stay the same in all three.
  EXPECT_EQ(s.SourceShown->Name(), "sourse");
  EXPECT_EQ(s.DestShown->Name(), "dest");
  // One parameter for each count, filled by links 30 and 31.
  EXPECT_EQ(s.CountsFormat->Params.size(), 2u);
}

TEST_F(LinksTest, LinksAreInertUntilTheWindowStarts) {
  // Written before the build, so that the empty values below prove that loading waits for the
  // start, not that there was nothing to load.
  WriteSettings("[path]\nsourse=/from/file\ndest=/to/file\n");
  TClassMainForm_5A05D00& s = Build();
  // Building set texts and bars and registered the start action, but nothing
  // reached the settings store or the variables.
  EXPECT_TRUE(variables::Get("sourse").IsEmpty());
  EXPECT_TRUE(EditOf(*s.SourceEdit)->text().isEmpty());
  EXPECT_TRUE(s.StatusLine->Text().empty());
  EXPECT_FALSE(WindowOf(*s.MainForm)->isVisible());

  // The start event goes through link 1 to StartupHub: output 1 loads the settings, outputs 2 and
  // 3 refresh the boxes, which take their text from the variables (links 28 and 29). So
  // "/from/file" travels from the settings to "sourse" and then to the source box.
  StartMainForm();
  EXPECT_EQ(ToText(variables::Get("sourse")), "/from/file");
  EXPECT_EQ(s.SourceEdit->EditText(), "/from/file");
  EXPECT_EQ(s.DestEdit->EditText(), "/to/file");
  EXPECT_TRUE(WindowOf(*s.MainForm)->isVisible());
}

}  // namespace
}  // namespace replivo::testing
