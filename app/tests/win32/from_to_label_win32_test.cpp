// The from/to label of the current file on the Win32 window: every text a
// pass sends it shows each of its two lines whole, on one line, in the
// label's own font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/from_to_label_tree.h"
#include "app/tests/win32/scheme_fixture_win32.h"
#include "platform/ui/control_channel.h"
#include "platform/ui/text_measuring.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::testing {
namespace {

// The height DrawTextW gives `text` in `font` laid out `width` wide, with
// or without word wrap, as the static control lays out its text.
int DrawnHeight(HFONT font, const std::wstring& text, int width, bool wrap) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ previous = ::SelectObject(dc, font);
  RECT area{0, 0, width, 0};
  const UINT format = DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : 0);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  return area.bottom - area.top;
}

int GdiWidth(HFONT font, const std::wstring& text) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ previous = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  return size.cx;
}

using FromToLabelWin32Threading = SchemeTest;  // the pass runs on the worker

TEST_F(FromToLabelWin32Threading, EveryLineOfLongWideAndNarrowPathsFitsTheLabelOnOneLine) {
  const LabelTree tree = WriteLabelTree(folder_);
  WriteSettings("[path]\r\nsourse=" + tree.source + "\r\ndest=" + tree.dest + "\r\n");

  TClassMainForm_5A05D00& s = Build();
  TextRecorder recorder(s);
  StartMainForm();
  ::SendMessageW(WindowOf(*s.CopyButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !s.Worker->Running() && !ui::ControlChannel::ChangesWaiting(); }));
  ASSERT_EQ(recorder.texts.size(), static_cast<std::size_t>(tree.files));

  const int width = ui::LineWidth(s.FileNamesLabel->Label());
  ASSERT_EQ(width, 300);
  ASSERT_EQ(s.Updater->NameWidth, width);
  const HFONT font = ui::win32::FontOf(s.FileNamesLabel->Label());
  int cut = 0;
  for (const std::string& text : recorder.texts) {
    SCOPED_TRACE(text);
    const std::size_t brk = text.find("\r\n");
    ASSERT_NE(brk, std::string::npos);
    for (const std::string& line : {text.substr(0, brk), text.substr(brk + 2)}) {
      EXPECT_LE(GdiWidth(font, ui::win32::Wide(line)), width) << line;
      if (line.find("...\\") != std::string::npos) ++cut;
    }
    const std::wstring wide = ui::win32::Wide(text);
    EXPECT_EQ(DrawnHeight(font, wide, width, true), DrawnHeight(font, wide, width, false)) << "a line was broken";
  }
  EXPECT_GE(cut, tree.files) << "the paths were long enough to be cut";
}

}  // namespace
}  // namespace replivo::testing
