// The window at work, with real folders: picking folders, "Copy" after its
// delay, a run's bars, texts and error lines, how it ended, "Cancel", and
// closing the window at each moment of a run.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/tests/scheme_fixture.h"
#include "element/replivo_element_testing.h"
#include "engine/tests/scripted_disk.h"
#include "platform/fs/file_system.h"
#include "platform/fs/testing/faulty_file_system.h"
#include "platform/fs/testing/gated_file_system.h"
#include "platform/ui/control_channel.h"
#include "platform/ui/qt/testing/typing.h"
#include "platform/ui/qt/text_conversion.h"

namespace replivo::testing {
namespace {

class WindowRun : public SchemeTest {
 protected:
  void SetUp() override {
    SchemeTest::SetUp();
    source_ = folder_.MakeFolder("src");
    dest_ = folder_.MakeFolder("dst");
  }

  void RememberFolders(const std::string& source, const std::string& dest) {
    WriteSettings("[path]\nsourse=" + source + "\ndest=" + dest + "\n");
  }
  std::string SavedFolders(const std::string& source, const std::string& dest) const {
    return "[path]\nsourse=" + source + "\ndest=" + dest + "\n";
  }

  // Builds the scheme with `disk` under the update element, then starts it.
  TClassMainForm_5A05D00& StartOn(fs::FileSystem& disk) {
    Build();
    THIReplivoTesting::UseFileSystem(*Scheme().Updater, disk);
    StartMainForm();
    return Scheme();
  }

  static void Click(THIButton& button) { QTest::mouseClick(ButtonOf(button), Qt::LeftButton); }
  static void ClickBrowse(THIEditEx& box) { QTest::mouseClick(BrowseButtonOf(box), Qt::LeftButton); }
  // Types `text` over everything in `box`, as a user selecting all first.
  static void TypeOver(THIEditEx& box, const std::string& text) {
    QLineEdit* edit = EditOf(box);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    ui::qt::testing::TypeText(edit, ui::qt::PathToQt(text));
    ASSERT_EQ(box.EditText(), text);
  }

  // The worker has ended and the window has shown all it was sent.
  bool WaitForRunToEnd() {
    const bool ended =
        WaitUntil([&] { return !Scheme().Worker->Running() && !ui::ControlChannel::ChangesWaiting(); });
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return ended;
  }

  bool CloseWindow() { return WindowOf(*Scheme().MainForm)->close(); }

  // The status bar's text; each count with its noun in the form Russian
  // wants ("1 файл", "3 файла", "0 файлов").
  static std::string CountsText(const std::string& source, const std::string& dest) {
    return "Источник " + source + " Приёмник " + dest;
  }
  // What the from/to label says once a run has ended.
  static std::string Done(const std::string& copied) { return "Готово, без ошибок\r\nСкопировано: " + copied; }
  static std::string ErrorLine(int code, const std::string& path) {
    return "Error code number: " + std::to_string(code) + "  " + path;
  }

  std::string source_;
  std::string dest_;
};

// Folders are picked on the window thread: no worker is involved.
using FolderPicking = WindowRun;

TEST_F(FolderPicking, APickedFolderIsShownStoredRememberedAndSaved) {
  TClassMainForm_5A05D00& s = BuildAndStart();

  dialog_.Answer(source_);
  ClickBrowse(*s.SourceEdit);
  dialog_.Answer(dest_);
  ClickBrowse(*s.DestEdit);

  ASSERT_EQ(dialog_.Requests().size(), 2u);
  EXPECT_EQ(dialog_.Requests()[0].title, "Выберите источник копирования файлов");
  EXPECT_EQ(dialog_.Requests()[1].title, "Выберите приёмник для копирования файлов");
  for (const ScriptedFolderDialog::Request& request : dialog_.Requests()) {
    EXPECT_EQ(request.owner, s.MainForm->Window());
    EXPECT_TRUE(request.initial_folder.empty());
  }
  EXPECT_EQ(s.SourceEdit->EditText(), source_);
  EXPECT_EQ(s.DestEdit->EditText(), dest_);
  EXPECT_EQ(ToText(variables::Get("sourse")), source_);
  EXPECT_EQ(ToText(variables::Get("dest")), dest_);
  EXPECT_FALSE(SettingsExist()) << "only the close saves";

  // The next dialog opens where the last one ended; cancelling it changes
  // nothing.
  ClickBrowse(*s.SourceEdit);
  ASSERT_EQ(dialog_.Requests().size(), 3u);
  EXPECT_EQ(dialog_.Requests()[2].initial_folder, source_);
  EXPECT_EQ(s.SourceEdit->EditText(), source_);
  EXPECT_EQ(ToText(variables::Get("sourse")), source_);

  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders(source_, dest_));

  // The next start shows them again.
  Destroy();
  for (const char* name : {"sourse", "dest"}) variables::Set(name, TData());
  SetLinksLive(false);
  TClassMainForm_5A05D00& again = BuildAndStart();
  EXPECT_EQ(again.SourceEdit->EditText(), source_);
  EXPECT_EQ(again.DestEdit->EditText(), dest_);
}

TEST_F(FolderPicking, TheKeysOfAComboBoxListPickAFolderWithoutAMouse) {
  TClassMainForm_5A05D00& s = BuildAndStart();
  ASSERT_TRUE(WaitUntil([&] { return WindowOf(*s.MainForm)->isVisible(); }));
  WindowOf(*s.MainForm)->activateWindow();
  QLineEdit* source_box = EditOf(*s.SourceEdit);
  source_box->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return source_box->hasFocus(); }));
  dialog_.Answer(source_);
  QTest::keyClick(source_box, Qt::Key_F4);
  QLineEdit* dest_box = EditOf(*s.DestEdit);
  dest_box->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return dest_box->hasFocus(); }));
  dialog_.Answer(dest_);
  QTest::keyClick(dest_box, Qt::Key_Down, Qt::AltModifier);

  ASSERT_EQ(dialog_.Requests().size(), 2u);
  EXPECT_EQ(dialog_.Requests()[0].title, "Выберите источник копирования файлов");
  EXPECT_EQ(dialog_.Requests()[1].title, "Выберите приёмник для копирования файлов");
  EXPECT_EQ(ToText(variables::Get("sourse")), source_);
  EXPECT_EQ(ToText(variables::Get("dest")), dest_);
  EXPECT_EQ(s.DestEdit->EditText(), dest_);
  EXPECT_TRUE(dest_box->hasFocus()) << "the keyboard user goes on from the box";
}

TEST_F(FolderPicking, ACancelledDialogLeavesTheRememberedFolderAlone) {
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = BuildAndStart();
  dialog_.Answer(std::nullopt);
  ClickBrowse(*s.DestEdit);
  ASSERT_EQ(dialog_.Requests().size(), 1u);
  EXPECT_EQ(s.DestEdit->EditText(), dest_);
  EXPECT_EQ(ToText(variables::Get("dest")), dest_);
  EXPECT_TRUE(s.ErrorMemo->Text().empty());
  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders(source_, dest_));
}

TEST_F(FolderPicking, ALocationWithoutAPathEmptiesTheFolder) {
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = BuildAndStart();
  dialog_.Answer(std::string());
  ClickBrowse(*s.SourceEdit);
  EXPECT_EQ(s.SourceEdit->EditText(), "");
  EXPECT_EQ(ToText(variables::Get("sourse")), "");
  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders("", dest_));
}

// Typing needs no run to count: the picker opens at what the box shows, a
// pick replaces the typed text, and a close saves what the boxes show.
TEST_F(FolderPicking, ThePickerOpensAtTheTypedFolderAPickReplacesItAndTheCloseSavesTheBoxes) {
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = BuildAndStart();
  const std::string typed = folder_.MakeFolder("typed");
  const std::string picked = folder_.MakeFolder("picked");
  TypeOver(*s.SourceEdit, typed);
  dialog_.Answer(picked);
  ClickBrowse(*s.SourceEdit);
  TypeOver(*s.DestEdit, "/media/Новый диск/backup");
  dialog_.Answer(std::nullopt);
  ClickBrowse(*s.DestEdit);

  ASSERT_EQ(dialog_.Requests().size(), 2u);
  EXPECT_EQ(dialog_.Requests()[0].initial_folder, typed);
  EXPECT_EQ(dialog_.Requests()[1].initial_folder, "/media/Новый диск/backup");
  EXPECT_EQ(s.SourceEdit->EditText(), picked);
  EXPECT_EQ(ToText(variables::Get("sourse")), picked);
  EXPECT_EQ(s.DestEdit->EditText(), "/media/Новый диск/backup") << "a cancelled pick keeps the typed text";
  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders(picked, "/media/Новый диск/backup"));
}

TEST_F(FolderPicking, CancelBeforeAnyRunDoesNothing) {
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = BuildAndStart();
  Click(*s.CancelButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(variables::Get("Close").IsEmpty());
  EXPECT_EQ(s.StatusLine->Text(), "");
  EXPECT_EQ(s.ErrorMemo->Text(), "");
  EXPECT_FALSE(s.Worker->Running());
}

// The suites below run updates on the worker thread.
using WindowRunThreading = WindowRun;

// The fault users met: "Приёмник 0 файлов" after every file was copied,
// and nothing saying how the run ended.
TEST_F(WindowRunThreading, ARunOverASmallTreeShowsTheTrueCountsAndSaysHowItEnded) {
  folder_.Write("src/new.txt", "new");
  folder_.Write("src/sub/deep.txt", "deep");
  folder_.Write("src/same.txt", "fresh");
  folder_.Write("dst/only-here.txt", "kept");
  folder_.Write("dst/same.txt", "stale");
  std::filesystem::last_write_time(folder_.Path("dst/same.txt"),
                                   std::filesystem::last_write_time(folder_.Path("src/same.txt")) -
                                       std::chrono::hours(1));
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = BuildAndStart();

  Click(*s.CopyButton);
  EXPECT_TRUE(s.Worker->Running()) << "the click starts the worker";
  ASSERT_TRUE(WaitForRunToEnd());

  // Two there before, two new ones (the update adds none).
  EXPECT_EQ(s.StatusLine->Text(), CountsText("3 файла", "4 файла"));
  EXPECT_EQ(s.TotalProgress->Position(), 0);
  EXPECT_EQ(s.FileNamesLabel->Text(), Done("3 файла, 12 Б"));
  EXPECT_EQ(s.ErrorMemo->Text(), "");
  EXPECT_EQ(ToInteger(variables::Get("Close")), 0);
  EXPECT_EQ(folder_.Entries("dst"),
            (std::set<std::string>{"new.txt", "only-here.txt", "same.txt", "sub/", "sub/deep.txt"}));
  EXPECT_EQ(folder_.Read("dst/same.txt"), "fresh");
  EXPECT_EQ(folder_.Read("dst/sub/deep.txt"), "deep");

  // A run that has ended lets the window close.
  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders(source_, dest_));
}

TEST_F(WindowRunThreading, FailedCopiesAddErrorLinesNewestFirst) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) folder_.Write(std::string("src/") + name, name);
  fs::FaultyFileSystem faulty;
  faulty.calls().Fail(fs::PosixCall::kOpenSource, EACCES);
  fs::test::GatedFileSystem disk(faulty);  // records the order of the copies
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = StartOn(disk);

  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());

  ASSERT_EQ(disk.Copies().size(), 3u);
  // The pass reports the files in the order of the source walk (name
  // order), whatever order their copies ran in.
  std::vector<std::string> walk_order;
  int error = 0;
  auto search = fs::Default().OpenSearch(source_, error);
  ASSERT_NE(search, nullptr);
  for (fs::DirEntry entry; search->Next(entry);) {
    if (entry.name != "." && entry.name != "..") walk_order.push_back(source_ + "/" + entry.name);
  }
  ASSERT_EQ(walk_order.size(), 3u);
  std::sort(walk_order.begin(), walk_order.end());
  std::string expected;
  for (const std::string& source : walk_order) expected = ErrorLine(EACCES, source) + "\r\n" + expected;
  EXPECT_EQ(s.ErrorMemo->Text(), expected);
  EXPECT_EQ(s.StatusLine->Text(), CountsText("3 файла", "0 файлов"));
  EXPECT_EQ(s.FileNamesLabel->Text(), "Готово, 3 ошибки\r\nСкопировано: 0 файлов");
  EXPECT_TRUE(folder_.Entries("dst").empty());
}

// A destination that fills up at c.txt: two error lines, the outcome says
// the run ended early, and the count holds the two files copied.
TEST_F(WindowRunThreading, AFullDestinationEndsTheRunEarlyWithTwoErrorLines) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) folder_.Write(std::string("src/") + name, "12345");
  test::GivingWayDisk disk(fs::Default(), dest_, "c.txt", ENOSPC, /*gone=*/false);
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = StartOn(disk);

  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());

  EXPECT_EQ(s.ErrorMemo->Text(), ErrorLine(ENOSPC, "2 files not tried: No space left on device") + "\r\n" +
                                     ErrorLine(ENOSPC, folder_.Path("src/c.txt")) + "\r\n");
  EXPECT_EQ(s.FileNamesLabel->Text(), "Завершено досрочно, 2 ошибки\r\nСкопировано: 2 файла, 10 Б");
  EXPECT_EQ(s.StatusLine->Text(), CountsText("5 файлов", "2 файла"));
  EXPECT_EQ(folder_.Entries("dst").size(), 2u);
}

TEST_F(WindowRunThreading, AFolderLinkLeadingOutOfTheDestinationIsAnErrorLineAndNothingGoesThere) {
  folder_.Write("src/.ssh/authorized_keys", "key");
  folder_.Write("src/a.txt", "a");
  const std::string outside = folder_.MakeFolder("outside");
  std::filesystem::create_directory_symlink(outside, folder_.Path("dst/.ssh"));
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = BuildAndStart();

  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());

  EXPECT_EQ(s.ErrorMemo->Text(), ErrorLine(fs::kOutsideCode, folder_.Path("src/.ssh/authorized_keys")) + "\r\n");
  EXPECT_TRUE(folder_.Entries("outside").empty());
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.Path("dst/.ssh")));
  EXPECT_EQ(folder_.Read("dst/a.txt"), "a");
}

// The fault users met: the destination picked, another typed over it, and
// "Copy" wrote into the picked one while the box showed the typed one. What
// a box shows is what is copied and what is saved.
TEST_F(WindowRunThreading, TypedFoldersAreTheOnesCopiedAndSaved) {
  folder_.Write("src/picked.txt", "picked");
  const std::string typed_source = folder_.MakeFolder("typed src");
  folder_.Write("typed src/typed.txt", "typed");
  const std::string typed_dest = folder_.Path("usb2");  // missing: the run makes it
  TClassMainForm_5A05D00& s = BuildAndStart();
  dialog_.Answer(source_);
  ClickBrowse(*s.SourceEdit);
  dialog_.Answer(dest_);
  ClickBrowse(*s.DestEdit);

  TypeOver(*s.SourceEdit, typed_source);
  TypeOver(*s.DestEdit, typed_dest);
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_EQ(s.ErrorMemo->Text(), "");
  EXPECT_TRUE(folder_.Entries("dst").empty()) << "nothing into the picked destination";
  EXPECT_EQ(folder_.Entries("usb2"), (std::set<std::string>{"typed.txt"}));
  EXPECT_EQ(s.StatusLine->Text(), CountsText("1 файл", "1 файл"));
  EXPECT_EQ(s.SourceEdit->EditText(), typed_source);
  EXPECT_EQ(s.DestEdit->EditText(), typed_dest);

  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders(typed_source, typed_dest));
}

// A source typed that is no folder (or a box emptied) is refused as a missing
// one is, with the text that was typed.
TEST_F(WindowRunThreading, ATypedSourceThatIsNoFolderIsRefusedWithItsText) {
  folder_.Write("src/f.txt", "f");
  folder_.Write("a file", "not a folder");
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = BuildAndStart();
  for (const std::string& typed : {folder_.Path("missing"), folder_.Path("a file"), std::string()}) {
    SCOPED_TRACE(typed);
    TypeOver(*s.SourceEdit, typed);
    Click(*s.CopyButton);
    ASSERT_TRUE(WaitForRunToEnd());
    EXPECT_EQ(s.ErrorMemo->Text(), "No folder " + typed + "\r\n");
    EXPECT_TRUE(folder_.Entries("dst").empty());
    EXPECT_EQ(s.StatusLine->Text(), "");
  }
  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders("", dest_));
}

// A remembered destination on a stick that is not mounted: only the
// destination's last folder may be made, so the run is refused as a missing
// source is, and nothing is made where the stick would be.
TEST_F(WindowRunThreading, ADestinationWhoseParentIsMissingIsRefusedAndNothingIsMade) {
  folder_.Write("src/f.txt", "f");
  folder_.MakeFolder("media");
  const std::string unmounted = folder_.Path("media/stick/Photos");
  RememberFolders(source_, unmounted);
  TClassMainForm_5A05D00& s = BuildAndStart();
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_EQ(s.ErrorMemo->Text(), "No folder " + unmounted + "\r\n");
  EXPECT_TRUE(folder_.Entries("media").empty());
  ASSERT_TRUE(CloseWindow());
}

TEST_F(WindowRunThreading, CopyPressedTwiceWithinASecondStartsOneRun) {
  folder_.Write("src/one.txt", "1");
  fs::test::GatedFileSystem disk;
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = StartOn(disk);

  Click(*s.CopyButton);
  ASSERT_TRUE(s.Worker->Running());
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());
  // A second run would have been accepted only after the first had ended,
  // and the worker would still be marked running for it.
  EXPECT_FALSE(s.Worker->Running());
  EXPECT_EQ(disk.SearchesOf(source_), 1);
  EXPECT_EQ(disk.Copies().size(), 1u);
}

TEST_F(WindowRunThreading, TheErrorListIsClearedWhenTheDelayEndsNotAtTheClick) {
  TClassMainForm_5A05D00& s = BuildAndStart();  // no settings: no source folder
  EditOf(*s.ErrorMemo)->setPlainText(QStringLiteral("typed by the user"));

  QElapsedTimer since_click;
  since_click.start();
  Click(*s.CopyButton);
  // Nothing can be cleared before the delay has passed; look at the list
  // while the window goes on handling its events, as long as that is sure.
  WaitUntil([&] { return since_click.elapsed() >= 300; }, std::chrono::milliseconds(600));
  if (since_click.elapsed() < 900) {
    EXPECT_EQ(s.ErrorMemo->Text(), "typed by the user");
  }

  ASSERT_TRUE(WaitUntil([&] { return s.ErrorMemo->Text() == "No folder \r\n"; }));
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_GE(since_click.elapsed(), 1000);
  // A start that found no folder leaves everything else as it was.
  EXPECT_TRUE(variables::Get("Close").IsEmpty());
  EXPECT_EQ(s.StatusLine->Text(), "");
  EXPECT_EQ(s.TotalProgress->Position(), 0);
  ASSERT_TRUE(CloseWindow());
}

TEST_F(WindowRunThreading, AfterARunTheNextOnePutsAnEmptyLineBelowItsErrors) {
  folder_.Write("src/f.txt", "f");
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = BuildAndStart();
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());
  ASSERT_EQ(s.ErrorMemo->Text(), "");
  ASSERT_EQ(s.FileNamesLabel->Text(), Done("1 файл, 1 Б"));

  const std::string missing = folder_.Path("gone");
  dialog_.Answer(missing);
  ClickBrowse(*s.SourceEdit);
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_EQ(s.ErrorMemo->Text(), "No folder " + missing + "\r\n\r\n");
  // The counts of the earlier run stay in the status bar; its outcome goes,
  // so that it is not read as the refused run's.
  EXPECT_EQ(s.StatusLine->Text(), CountsText("1 файл", "1 файл"));
  EXPECT_EQ(s.FileNamesLabel->Text(), "");
}

TEST_F(WindowRunThreading, CancelAfterARunOnlyRewritesTheStatusText) {
  folder_.Write("src/f.txt", "f");
  RememberFolders(source_, dest_);
  TClassMainForm_5A05D00& s = BuildAndStart();
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());
  ASSERT_EQ(s.StatusLine->Text(), CountsText("1 файл", "1 файл"));

  TData other = TData::String("something else");
  s.StatusLine->doText(other, 0);
  variables::Set("Close", TData::Integer(7));
  Click(*s.CancelButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(s.StatusLine->Text(), CountsText("1 файл", "1 файл"));
  EXPECT_EQ(s.FileNamesLabel->Text(), Done("1 файл, 1 Б")) << "no run was stopped";
  EXPECT_EQ(variables::Get("Close").kind, kDataInteger);
  EXPECT_EQ(ToInteger(variables::Get("Close")), 0);
  EXPECT_EQ(s.ErrorMemo->Text(), "");
  EXPECT_FALSE(s.Worker->Running());
  EXPECT_EQ(folder_.Entries("dst"), (std::set<std::string>{"f.txt"}));
}

// The outcome stays until the next run shows its first file, and each of
// its lines fits the label on one line in the label's own font.
TEST_F(WindowRunThreading, TheOutcomeStaysUntilTheNextRunsFirstFileAndFitsTheLabel) {
  folder_.Write("src/a.txt", "a");
  RememberFolders(source_, dest_);
  fs::test::GatedFileSystem disk;
  TClassMainForm_5A05D00& s = StartOn(disk);
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());
  ASSERT_EQ(s.FileNamesLabel->Text(), Done("1 файл, 1 Б"));

  folder_.WriteLarge("src/big.bin", 12u << 20);
  disk.CloseCopyGate();
  disk.CloseScanGateAt(source_);
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitUntil([&] { return disk.AtScanGate(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(s.FileNamesLabel->Text(), Done("1 файл, 1 Б")) << "kept while the next run prepares";
  disk.OpenScanGate();
  ASSERT_TRUE(WaitUntil([&] { return disk.InCopy(); }));
  ASSERT_TRUE(WaitUntil([&] { return s.FileNamesLabel->Text().rfind("From - ", 0) == 0; }))
      << s.FileNamesLabel->Text();
  disk.OpenCopyGate();
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_EQ(s.FileNamesLabel->Text(), Done("1 файл, 12 МБ"));
  EXPECT_EQ(s.StatusLine->Text(), CountsText("2 файла", "2 файла"));

  // The longest outcome a run can have in practice.
  QLabel* label = LabelOf(*s.FileNamesLabel);
  const std::string longest =
      "Завершено досрочно, 1\u00A0234\u00A0567 ошибок\r\nСкопировано: 1\u00A0234\u00A0567 файлов, 999,9 ГБ";
  TData text = TData::String(longest);
  s.FileNamesLabel->doText(text, 0);
  ASSERT_EQ(s.FileNamesLabel->Text(), longest);
  const QFontMetrics metrics(label->font());
  const QStringList lines = ui::qt::ToQt(longest).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 2);
  for (const QString& line : lines) {
    EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
  }
  EXPECT_LE(2 * metrics.lineSpacing(), label->contentsRect().height());
}

// A copy big enough to take more than one chunk, held after its first.
class LargeCopy : public WindowRun {
 protected:
  void SetUp() override {
    WindowRun::SetUp();
    folder_.WriteLarge("src/big.bin", 12u << 20);
    RememberFolders(source_, dest_);
    disk_.CloseCopyGate();
  }

  // Starts a run and waits until its copy is in progress.
  TClassMainForm_5A05D00& StartCopying() {
    TClassMainForm_5A05D00& s = StartOn(disk_);
    Click(*s.CopyButton);
    EXPECT_TRUE(WaitUntil([&] { return disk_.InCopy(); }));
    return s;
  }

  fs::test::GatedFileSystem disk_;
};

using LargeCopyThreading = LargeCopy;

TEST_F(LargeCopyThreading, CloseIsRefusedDuringThePassAndCancelLeavesNothingPartial) {
  TClassMainForm_5A05D00& s = StartCopying();
  EXPECT_EQ(ToInteger(variables::Get("Close")), 1);
  ASSERT_TRUE(WaitUntil([&] { return s.StatusLine->Text() == CountsText("1 файл", "0 файлов"); }));

  // The file was loaded at the start; a save would overwrite this.
  WriteSettings("[path]\nsourse=untouched\n");
  EXPECT_FALSE(CloseWindow());
  EXPECT_TRUE(WindowOf(*s.MainForm)->isVisible());
  EXPECT_EQ(Settings(), "[path]\nsourse=untouched\n") << "a refused close saves nothing";

  Click(*s.CancelButton);
  // The stop's end event fires at once on the window thread.
  EXPECT_EQ(ToInteger(variables::Get("Close")), 0);

  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_TRUE(folder_.Entries("dst").empty()) << "no partial or temporary file";
  const std::string memo = s.ErrorMemo->Text();
  EXPECT_EQ(memo, ErrorLine(fs::kCancelledCode, source_ + "/big.bin") + "\r\n");
  EXPECT_EQ(s.TotalProgress->Position(), 0);
  EXPECT_EQ(s.FileNamesLabel->Text(), "Остановлено, 1 ошибка\r\nСкопировано: 0 файлов");
  EXPECT_EQ(s.StatusLine->Text(), CountsText("1 файл", "0 файлов"));
  // The cut-short copy's last per cent stays until a later copy reports.
  EXPECT_GT(s.FileProgress->Position(), 0);
  EXPECT_LT(s.FileProgress->Position(), 100);

  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders(source_, dest_));
}

TEST_F(LargeCopyThreading, CloseRightAfterCancelIsAcceptedAndTheProgramEndsCleanly) {
  TClassMainForm_5A05D00& s = StartCopying();
  Click(*s.CancelButton);
  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders(source_, dest_));
  Destroy();  // the teardown waits for the worker to leave
  EXPECT_TRUE(folder_.Entries("dst").empty());
}

// After the last file the run waits until its copies are on the disk: the
// from/to label says so meanwhile, and the window will not close until the
// data is there.
TEST_F(WindowRunThreading, WhileTheCopiesAreFlushedTheLabelSaysSoAndCloseIsRefused) {
  folder_.Write("src/a.txt", "a");
  folder_.Write("src/sub/b.txt", "b");
  RememberFolders(source_, dest_);
  fs::test::GatedFileSystem disk;
  disk.CloseFlushGate();
  TClassMainForm_5A05D00& s = StartOn(disk);
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitUntil([&] { return disk.InFlush(); }));
  ASSERT_TRUE(WaitUntil([&] { return s.FileNamesLabel->Text() == "Запись данных на диск..."; }))
      << s.FileNamesLabel->Text();
  EXPECT_EQ(folder_.Read("dst/sub/b.txt"), "b") << "every file is copied before the flush";
  EXPECT_EQ(ToInteger(variables::Get("Close")), 1);
  EXPECT_FALSE(CloseWindow());

  disk.OpenFlushGate();
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_EQ(s.FileNamesLabel->Text(), Done("2 файла, 2 Б"));
  EXPECT_EQ(s.ErrorMemo->Text(), "");
  EXPECT_EQ(ToInteger(variables::Get("Close")), 0);
  ASSERT_TRUE(CloseWindow());
}

// Closing while the worker is still before the pass: the close is accepted
// and the teardown ends the worker without cutting anything off.
class EarlyClose : public WindowRun {
 protected:
  void SetUp() override {
    WindowRun::SetUp();
    folder_.Write("src/top.txt", "0");
    folder_.Write("src/a/one.txt", "1");
    folder_.Write("src/a/deeper/two.txt", "2");
    RememberFolders(source_, dest_);
  }
  // The teardown opens the gate once it has told the worker to end, as a
  // scan that was only slow would go on.
  void DestroyOpeningTheGate() {
    Scheme().on_worker_told_to_end = [this] { disk_.OpenScanGate(); };
    Destroy();
  }

  fs::test::GatedFileSystem disk_;
};

using EarlyCloseThreading = EarlyClose;

TEST_F(EarlyCloseThreading, CloseDuringTheDelayIsAcceptedAndNoRunFollows) {
  // Should the machine stall past the delay, the scan waits at the gate, and
  // "Close" still reads 0 there.
  disk_.CloseScanGateAt(source_);
  TClassMainForm_5A05D00& s = StartOn(disk_);
  QElapsedTimer since_click;
  since_click.start();
  Click(*s.CopyButton);
  ASSERT_TRUE(s.Worker->Running());
  ASSERT_TRUE(CloseWindow());
  const bool closed_within_the_delay = since_click.elapsed() < 900;
  EXPECT_FALSE(WindowOf(*s.MainForm)->isVisible());
  EXPECT_EQ(Settings(), SavedFolders(source_, dest_));
  DestroyOpeningTheGate();
  if (closed_within_the_delay) {
    // The delay was cut short: the run never began to look at its folders.
    EXPECT_EQ(disk_.LooksAt(source_), 0);
  }
  EXPECT_TRUE(disk_.Copies().empty());
  EXPECT_TRUE(folder_.Entries("dst").empty());
}

TEST_F(EarlyCloseThreading, CloseDuringTheScanIsAcceptedAndTheTeardownEndsTheScan) {
  disk_.CloseScanGateAt(source_ + "/a");
  TClassMainForm_5A05D00& s = StartOn(disk_);
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitUntil([&] { return disk_.AtScanGate(); }));
  EXPECT_EQ(ToInteger(variables::Get("Close")), 0);
  ASSERT_TRUE(CloseWindow());
  EXPECT_EQ(Settings(), SavedFolders(source_, dest_));
  DestroyOpeningTheGate();
  // The walk ended where it stood: the folder below the held one was never
  // searched, no copy was made, and nothing reached the destination.
  EXPECT_EQ(disk_.SearchesOf(source_ + "/a"), 1);
  EXPECT_EQ(disk_.SearchesOf(source_ + "/a/deeper"), 0);
  EXPECT_TRUE(disk_.Copies().empty());
  EXPECT_TRUE(folder_.Entries("dst").empty());
}

// "Cancel" before the pass calls the coming run off; a later "Copy" runs as
// if it had never been pressed.
using CancelBeforeThePassThreading = EarlyClose;

TEST_F(CancelBeforeThePassThreading, CancelDuringTheDelayStartsNoRun) {
  // Should the machine stall past the delay, the scan waits at the gate, and
  // the cancel lands there instead: still no pass.
  disk_.CloseScanGateAt(source_);
  TClassMainForm_5A05D00& s = StartOn(disk_);
  EditOf(*s.ErrorMemo)->setPlainText(QStringLiteral("from before"));
  Click(*s.CopyButton);
  Click(*s.CancelButton);
  disk_.OpenScanGate();
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_TRUE(disk_.Copies().empty());
  EXPECT_TRUE(folder_.Entries("dst").empty());
  EXPECT_TRUE(variables::Get("Close").IsEmpty()) << "no pass ever began";
  EXPECT_EQ(s.StatusLine->Text(), "");
  if (disk_.SearchesOf(source_) == 0) {
    EXPECT_EQ(s.ErrorMemo->Text(), "from before") << "the run never reached its first step";
    EXPECT_EQ(s.FileNamesLabel->Text(), "") << "no run began, so none ended";
  } else {
    EXPECT_EQ(s.FileNamesLabel->Text(), "Остановлено, без ошибок\r\nСкопировано: 0 файлов");
  }

  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_EQ(folder_.Entries("dst"), (std::set<std::string>{"a/", "a/deeper/", "a/deeper/two.txt", "a/one.txt",
                                                           "top.txt"}));
  EXPECT_EQ(s.StatusLine->Text(), CountsText("3 файла", "3 файла"));
  EXPECT_EQ(s.FileNamesLabel->Text(), Done("3 файла, 3 Б"));
}

TEST_F(CancelBeforeThePassThreading, CancelDuringTheScanEndsItWhereItStandsAndStartsNoPass) {
  disk_.CloseScanGateAt(source_ + "/a");
  TClassMainForm_5A05D00& s = StartOn(disk_);
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitUntil([&] { return disk_.AtScanGate(); }));
  Click(*s.CancelButton);
  disk_.OpenScanGate();
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_EQ(disk_.SearchesOf(source_ + "/a/deeper"), 0) << "the walk ended where it stood";
  EXPECT_TRUE(disk_.Copies().empty());
  EXPECT_TRUE(folder_.Entries("dst").empty());
  EXPECT_TRUE(variables::Get("Close").IsEmpty());
  EXPECT_EQ(s.StatusLine->Text(), "");
  EXPECT_EQ(s.ErrorMemo->Text(), "") << "cleared when the delay ended, as for any run";
  EXPECT_EQ(s.TotalProgress->Position(), 0);
  EXPECT_EQ(s.FileNamesLabel->Text(), "Остановлено, без ошибок\r\nСкопировано: 0 файлов");

  // The next run's outcome replaces it.
  Click(*s.CopyButton);
  ASSERT_TRUE(WaitForRunToEnd());
  EXPECT_EQ(disk_.Copies().size(), 3u);
  EXPECT_EQ(folder_.Read("dst/a/deeper/two.txt"), "2");
  EXPECT_EQ(s.StatusLine->Text(), CountsText("3 файла", "3 файла"));
  EXPECT_EQ(s.FileNamesLabel->Text(), Done("3 файла, 3 Б"));
  EXPECT_EQ(s.ErrorMemo->Text(), "");
}

}  // namespace
}  // namespace replivo::testing
