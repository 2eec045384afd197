// The from/to label of the current file on the Win32 window: every text a
// pass sends it shows each of its two lines whole, on one line, in the
// label's own font.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/tests/win32/scheme_fixture_win32.h"
#include "platform/ui/control_channel.h"
#include "platform/ui/text_measuring.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::testing {
namespace {

// Keeps every from/to text of a pass, fired on the worker thread.
struct TextRecorder {
  std::mutex mutex;
  std::vector<std::string> texts;
  void doText(TData& data, std::uint16_t) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!ToText(data).empty()) texts.push_back(ToText(data));
  }
};

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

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
  const std::vector<std::string> pieces = {"W", "Ш", "漢", "i", "l", "Wi Шl 漢"};
  int files = 0;
  for (const std::string& piece : pieces) {
    const int length = piece.size() > 4 ? 2 : 12;
    std::string path = "src";
    for (int depth = 0; depth < 4; ++depth) path += "\\" + Repeated(piece, length) + std::to_string(depth);
    folder_.Write(path + "\\" + Repeated(piece, length / 2) + ".txt", piece);
    ++files;
  }
  const std::string source = folder_.Path("src");
  folder_.MakeFolder("Приёмник ШШШШШШ");  // the run makes the destination's last folder only
  const std::string dest = folder_.Path("Приёмник ШШШШШШ\\WWWWWWWWWWWW");
  WriteSettings("[path]\r\nsourse=" + source + "\r\ndest=" + dest + "\r\n");

  TClassMainForm_5A05D00& s = Build();
  TextRecorder recorder;
  s.Updater->onFileNames = EventLink::To<&TextRecorder::doText>(&recorder, 0);
  StartMainForm();
  ::SendMessageW(WindowOf(*s.CopyButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !s.Worker->Running() && !ui::ControlChannel::ChangesWaiting(); }));
  ASSERT_EQ(recorder.texts.size(), static_cast<std::size_t>(files));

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
  EXPECT_GE(cut, files) << "the paths were long enough to be cut";
}

}  // namespace
}  // namespace replivo::testing
