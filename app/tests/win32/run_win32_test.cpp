// A whole run through the live Win32 window: folders picked through the
// browse buttons (the dialog answers from a script), "Copy", the bars, the
// label and the status text during the pass, a refused close, "Cancel", the
// error list, an accepted close that saves the folders beside the program.
#include <gtest/gtest.h>

#include <set>
#include <string>

// Before <windows.h> (through the fixture), whose CopyFile and ReplaceFile
// macros would rename the verbs of the file-system headers it reads first.
#include "platform/fs/testing/gated_file_system.h"

#include "app/tests/win32/scheme_fixture_win32.h"
#include "element/replivo_element_testing.h"
#include "platform/fs/file_system.h"
#include "platform/ui/control_channel.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::testing {
namespace {

using ui::win32::BrowseButtonOf;
using ui::win32::EditOf;
using ui::win32::WindowText;

class WholeRunWin32Threading : public SchemeTest {
 protected:
  // What a user's click does: the button's press and release.
  static void Click(HWND button) {
    ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  }
  // What typing does: the box's text selected, then each character.
  static void TypeOver(HWND edit, const std::string& text) {
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    for (const wchar_t c : ui::win32::Wide(text)) ::SendMessageW(edit, WM_CHAR, c, 0);
  }
  // The status bar's text; each count with its noun in the form Russian
  // wants ("1 файл", "3 файла", "0 файлов").
  static std::string CountsText(const std::string& source, const std::string& dest) {
    return "Источник " + source + " Приёмник " + dest;
  }
};

TEST_F(WholeRunWin32Threading, PickCopyWatchRefuseCancelAndCloseWithTheFoldersSaved) {
  const std::string source = folder_.MakeFolder("src");
  const std::string dest = folder_.MakeFolder("dst");
  folder_.WriteLarge("src/big.bin", 12u << 20);
  fs::test::GatedFileSystem disk;
  disk.CloseCopyGate();
  Build();
  THIReplivoTesting::UseFileSystem(*Scheme().Updater, disk);
  StartMainForm();
  TClassMainForm_5A05D00& s = Scheme();
  HWND form = WindowOf(*s.MainForm);
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(form) != FALSE; }));
  EXPECT_FALSE(SettingsExist()) << "the first start creates no settings file";

  // The folders through the browse buttons.
  dialog_.Answer(source);
  Click(BrowseButtonOf(s.SourceEdit->Box()));
  dialog_.Answer(dest);
  Click(BrowseButtonOf(s.DestEdit->Box()));
  ASSERT_EQ(dialog_.Requests().size(), 2u);
  EXPECT_EQ(dialog_.Requests()[0].title, "Выберите источник копирования файлов");
  EXPECT_EQ(dialog_.Requests()[0].owner, s.MainForm->Window());
  EXPECT_EQ(WindowText(EditOf(s.SourceEdit->Box())), source);
  EXPECT_EQ(WindowText(EditOf(s.DestEdit->Box())), dest);
  EXPECT_EQ(::GetFocus(), form) << "after a click on a browse button no control has the focus";

  // "Copy": after its delay the pass runs on the worker, and the window
  // shows it while the big file's copy waits at the gate.
  ::SendMessageW(WindowOf(*s.CopyButton), BM_CLICK, 0, 0);
  EXPECT_TRUE(s.Worker->Running());
  ASSERT_TRUE(WaitUntil([&] { return disk.InCopy(); }));
  ASSERT_TRUE(WaitUntil([&] { return s.StatusLine->Text() == CountsText("1 файл", "0 файлов"); }));
  ASSERT_TRUE(WaitUntil([&] { return WindowText(WindowOf(*s.FileNamesLabel)).rfind("From - ", 0) == 0; }));
  const std::string label = WindowText(WindowOf(*s.FileNamesLabel));
  EXPECT_NE(label.find("\r\nTo - "), std::string::npos) << label;
  EXPECT_NE(label.find("big.bin"), std::string::npos) << label;

  // A close during the pass is refused and saves nothing.
  ::SendMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(::IsWindowVisible(form));
  EXPECT_FALSE(SettingsExist());

  // "Cancel" cuts the copy short: its error line, the bars back, the label
  // saying the run was stopped, the status text kept.
  ::SendMessageW(WindowOf(*s.CancelButton), BM_CLICK, 0, 0);
  EXPECT_EQ(ToInteger(variables::Get("Close")), 0);
  ASSERT_TRUE(WaitUntil([&] { return !s.Worker->Running() && !ui::ControlChannel::ChangesWaiting(); }));
  ui::win32::HandlePendingMessages();
  const std::string memo = WindowText(WindowOf(*s.ErrorMemo));
  EXPECT_EQ(memo.rfind("Error code number: " + std::to_string(fs::kCancelledCode) + "  ", 0), 0u) << memo;
  EXPECT_NE(memo.find("big.bin\r\n"), std::string::npos) << memo;
  EXPECT_EQ(s.TotalProgress->Position(), 0);
  // The cut-short copy's last per cent stays until a later copy reports.
  EXPECT_GT(s.FileProgress->Position(), 0);
  EXPECT_LT(s.FileProgress->Position(), 100);
  EXPECT_EQ(WindowText(WindowOf(*s.FileNamesLabel)), "Остановлено, 1 ошибка\r\nСкопировано: 0 файлов");
  EXPECT_EQ(s.StatusLine->Text(), CountsText("1 файл", "0 файлов"));
  EXPECT_TRUE(folder_.Entries("dst").empty()) << "no partial or temporary file";

  // Now the close is accepted and the folders are saved beside the program.
  ::SendMessageW(form, WM_CLOSE, 0, 0);
  ASSERT_TRUE(SettingsExist());
  const std::string settings = Settings();
  EXPECT_NE(settings.find("[path]"), std::string::npos) << settings;
  EXPECT_NE(settings.find("sourse=" + source), std::string::npos) << settings;
  EXPECT_NE(settings.find("dest=" + dest), std::string::npos) << settings;
  Destroy();
}

// The folders typed over the picked ones are the ones copied and saved.
TEST_F(WholeRunWin32Threading, TypedFoldersAreTheOnesCopiedAndSaved) {
  const std::string picked_source = folder_.MakeFolder("src");
  const std::string picked_dest = folder_.MakeFolder("dst");
  folder_.Write("src/picked.txt", "picked");
  const std::string typed_source = folder_.MakeFolder("Источник набран");
  folder_.Write("Источник набран/typed.txt", "typed");
  const std::string typed_dest = folder_.Path("usb2");
  BuildAndStart();
  TClassMainForm_5A05D00& s = Scheme();
  dialog_.Answer(picked_source);
  Click(BrowseButtonOf(s.SourceEdit->Box()));
  dialog_.Answer(picked_dest);
  Click(BrowseButtonOf(s.DestEdit->Box()));
  TypeOver(EditOf(s.SourceEdit->Box()), typed_source);
  TypeOver(EditOf(s.DestEdit->Box()), typed_dest);
  ASSERT_EQ(WindowText(EditOf(s.DestEdit->Box())), typed_dest);

  ::SendMessageW(WindowOf(*s.CopyButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !s.Worker->Running() && !ui::ControlChannel::ChangesWaiting(); }));
  ui::win32::HandlePendingMessages();
  EXPECT_EQ(WindowText(WindowOf(*s.ErrorMemo)), "");
  EXPECT_TRUE(folder_.Entries("dst").empty()) << "nothing into the picked destination";
  EXPECT_EQ(folder_.Entries("usb2"), (std::set<std::string>{"typed.txt"}));
  EXPECT_EQ(WindowText(WindowOf(*s.FileNamesLabel)), "Готово, без ошибок\r\nСкопировано: 1 файл, 5 Б");
  EXPECT_EQ(s.StatusLine->Text(), CountsText("1 файл", "1 файл"));

  ::SendMessageW(WindowOf(*s.MainForm), WM_CLOSE, 0, 0);
  ASSERT_TRUE(SettingsExist());
  const std::string settings = Settings();
  EXPECT_NE(settings.find("sourse=" + typed_source), std::string::npos) << settings;
  EXPECT_NE(settings.find("dest=" + typed_dest), std::string::npos) << settings;
  Destroy();
}

}  // namespace
}  // namespace replivo::testing
