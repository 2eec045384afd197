// The main window as the scheme builds it, looked at in its live Win32
// windows: every control's place, text, colour, edge and font (the table
// the Qt window is checked against too), the window's frame, size, icon and
// placement, the tab order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/layout_table.h"
#include "app/tests/win32/scheme_fixture_win32.h"
#include "platform/ui/centring.h"
#include "platform/ui/font.h"
#include "platform/ui/win32/look_win32.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::testing {
namespace {

using ui::win32::CaptionOf;
using ui::win32::ColourRef;
using ui::win32::EditOf;
using ui::win32::WideWindowText;
using ui::win32::WindowText;

using LayoutWin32Test = SchemeTest;

// The whole window, borders included, in the client coordinates of `parent`. The null source
// window means the points are screen coordinates, as GetWindowRect gives them, and the count 2
// maps the RECT as its two corners.
RECT RectIn(HWND window, HWND parent) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Asks the parent the way a control does before it paints: the colour message with a DC and the
// child's handle. The colour is read from the brush the parent returns, not from what it set in
// the DC, so a scratch memory DC is enough. The brush stays the parent's and is not deleted here.
COLORREF AnsweredColour(HWND child, UINT message) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  const auto brush = reinterpret_cast<HBRUSH>(
      ::SendMessageW(::GetParent(child), message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child)));
  ::DeleteDC(dc);
  // Zeroed first, so an answer without a brush reads as colour 0, black.
  LOGBRUSH info{};
  ::GetObjectW(brush, sizeof(info), &info);
  return info.lbColor;
}

// Measures in the font the window itself reports, since a fresh DC would hold the system font. The
// previous font goes back in before the DC is released.
SIZE TextSize(HWND window, const wchar_t* text) {
  HDC dc = ::GetDC(window);
  HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
  ::SelectObject(dc, previous);
  ::ReleaseDC(window, dc);
  return size;
}

// A row of the table with the windows that show it: the control's own, the
// one that shows its text and colour (an edit box's edit part), and the
// colour message that window's parent answers.
struct Shown {
  const THIControl* control;
  HWND coloured;
  // 0 marks a progress bar: it is asked for its background with PBM_GETBKCOLOR instead, and its
  // font is not checked.
  UINT colour_message;
  // Read when the row is made; an edit box gives its caption and its edit text joined by "|".
  std::string text;
};

TEST_F(LayoutWin32Test, EveryControlStandsWhereTheTableSaysWithItsTextColourEdgeAndFont) {
  TClassMainForm_5A05D00& s = Build();
  const auto box_text = [](const THIEditEx& box) {
    return WindowText(CaptionOf(box.Box())) + "|" + WindowText(EditOf(box.Box()));
  };
  // The rows stand in the order of kMainWindowLayout, because the loop below pairs the two by
  // index; the name check stops the test when they drift apart.
  const std::vector<std::pair<std::string, Shown>> shown = {
      {"SourceEdit", {s.SourceEdit.get(), EditOf(s.SourceEdit->Box()), WM_CTLCOLOREDIT, box_text(*s.SourceEdit)}},
      {"DestEdit", {s.DestEdit.get(), EditOf(s.DestEdit->Box()), WM_CTLCOLOREDIT, box_text(*s.DestEdit)}},
      {"TotalProgress", {s.TotalProgress.get(), WindowOf(*s.TotalProgress), 0, ""}},
      {"FileProgress", {s.FileProgress.get(), WindowOf(*s.FileProgress), 0, ""}},
      {"FileNamesLabel", {s.FileNamesLabel.get(), WindowOf(*s.FileNamesLabel), WM_CTLCOLORSTATIC,
                          WindowText(WindowOf(*s.FileNamesLabel))}},
      {"ErrorCaption", {s.ErrorCaption.get(), WindowOf(*s.ErrorCaption), WM_CTLCOLORSTATIC,
                        WindowText(WindowOf(*s.ErrorCaption))}},
      {"ErrorMemo", {s.ErrorMemo.get(), WindowOf(*s.ErrorMemo), WM_CTLCOLOREDIT, WindowText(WindowOf(*s.ErrorMemo))}},
      {"CancelButton", {s.CancelButton.get(), WindowOf(*s.CancelButton), WM_CTLCOLORBTN,
                        WindowText(WindowOf(*s.CancelButton))}},
      {"CopyButton", {s.CopyButton.get(), WindowOf(*s.CopyButton), WM_CTLCOLORBTN, WindowText(WindowOf(*s.CopyButton))}},
  };
  // Must stop the test on a mismatch: with more rows here than in the table, the loop would read
  // past the table's end.
  ASSERT_EQ(shown.size(), std::size(kMainWindowLayout));
  HWND form = WindowOf(*s.MainForm);
  // Negative because a LOGFONT height below zero means the character height, while one above zero
  // means the cell height.
  const LONG font_height = -ui::FontPixelHeight(8, ui::PrimaryScreenDpi());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const LayoutRow& row = kMainWindowLayout[i];
    const auto& [name, control] = shown[i];
    SCOPED_TRACE(row.name);
    ASSERT_EQ(name, row.name);
    HWND window = WindowOf(*control.control);
    EXPECT_EQ(::GetParent(window), form);
    const RECT rect = RectIn(window, form);
    SIZE size{row.width, row.height};
    // A width of 0 in the table marks a control as large as its text. Its size depends on the font
    // and the screen, so both width and height are measured here and the row's height is not used.
    if (row.width == 0) size = TextSize(window, L"Error");
    EXPECT_EQ(rect.left, row.left);
    EXPECT_EQ(rect.top, row.top);
    EXPECT_EQ(rect.right - rect.left, size.cx);
    EXPECT_EQ(rect.bottom - rect.top, size.cy);
    EXPECT_EQ(control.text, row.text);
    if (control.colour_message == 0) {
      EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(window, PBM_GETBKCOLOR, 0, 0)), ColourRef(row.colour));
    } else {
      EXPECT_EQ(AnsweredColour(control.coloured, control.colour_message), ColourRef(row.colour));
    }
    // Looked up on the coloured window, so for an edit box the sunken edge must be on its edit
    // part, not on the box around it.
    EXPECT_EQ((::GetWindowLongPtrW(control.coloured, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, row.sunken);
    if (control.colour_message != 0) {
      LOGFONTW font{};
      ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control.coloured, WM_GETFONT, 0, 0)), sizeof(font), &font);
      EXPECT_EQ(font.lfHeight, font_height);
      EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Sans Serif");
    }
    EXPECT_TRUE(::IsWindowEnabled(window));
  }
  // The edit boxes' captions on the window's colour; the bars' fill.
  EXPECT_EQ(AnsweredColour(CaptionOf(s.SourceEdit->Box()), WM_CTLCOLORSTATIC), ColourRef(kButtonFace));
  for (const THIProgressBar* bar : {s.TotalProgress.get(), s.FileProgress.get()}) {
    EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(WindowOf(*bar), PBM_GETBARCOLOR, 0, 0)), ColourRef(kButtonShadow));
    EXPECT_NE(::GetWindowLongPtrW(WindowOf(*bar), GWL_STYLE) & PBS_SMOOTH, 0);
    EXPECT_EQ(bar->Position(), 0);
  }
  for (const THIButton* button : {s.CopyButton.get(), s.CancelButton.get()}) {
    // Button types are values, not separate flags, and BS_PUSHBUTTON is 0, so the type bits are
    // masked out and compared. A default button would give BS_DEFPUSHBUTTON, 1, and fail.
    EXPECT_EQ(::GetWindowLongPtrW(WindowOf(*button), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  }
  for (const THILabel* label : {s.FileNamesLabel.get(), s.ErrorCaption.get()}) {
    const LONG_PTR style = ::GetWindowLongPtrW(WindowOf(*label), GWL_STYLE);
    EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT);
    // Without SS_NOPREFIX a static control takes "&" as a shortcut mark and would not show it as
    // it stands in a file name.
    EXPECT_NE(style & SS_NOPREFIX, 0);
  }
  for (const THIEditEx* box : {s.SourceEdit.get(), s.DestEdit.get()}) {
    // The 64 passed with the message counts characters, not bytes.
    wchar_t cue[64] = {};
    ::SendMessageW(EditOf(box->Box()), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64);
    EXPECT_EQ(std::wstring(cue), L"   Выберите каталог");
  }
  const LONG_PTR memo = ::GetWindowLongPtrW(WindowOf(*s.ErrorMemo), GWL_STYLE);
  // ES_READONLY is in the mask but not in the expected value: the error list must stay editable.
  EXPECT_EQ(memo & (ES_MULTILINE | WS_HSCROLL | WS_VSCROLL | ES_READONLY), ES_MULTILINE | WS_HSCROLL | WS_VSCROLL);
  EXPECT_NE(::GetWindowLongPtrW(WindowOf(*s.StatusLine), GWL_STYLE) & SBARS_SIZEGRIP, 0);
  EXPECT_EQ(s.StatusLine->Text(), "");
}

TEST_F(LayoutWin32Test, TheWindowIsFixedCentredTallerByTheStatusBarAndCarriesOurIcon) {
  TClassMainForm_5A05D00& s = Build();
  HWND form = WindowOf(*s.MainForm);
  EXPECT_FALSE(::IsWindowVisible(form)) << "built hidden";
  StartMainForm();
  // Waits instead of checking at once, since the window may be shown only when later messages are
  // handled.
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(form) != FALSE; }));
  EXPECT_EQ(WindowText(form), kMainWindowCaption);
  const LONG_PTR style = ::GetWindowLongPtrW(form, GWL_STYLE);
  // The mask also holds WS_THICKFRAME and WS_MAXIMIZEBOX, so the comparison proves that the window
  // can be neither resized nor maximized. WS_CAPTION is two bits, and comparing for equality
  // requires both.
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_MAXIMIZEBOX),
            WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_FALSE(::IsZoomed(form) || ::IsIconic(form));

  const int bar = static_cast<int>(ui::win32::WindowSize(WindowOf(*s.StatusLine)).cy);
  EXPECT_GT(bar, 0);
  RECT outer{};
  ::GetWindowRect(form, &outer);
  EXPECT_EQ(outer.right - outer.left, kMainWindowWidth);
  // The table's height leaves out the status bar, so the bar's live height is added.
  EXPECT_EQ(outer.bottom - outer.top, kMainWindowHeight + bar);
  RECT client{};
  ::GetClientRect(form, &client);
  const RECT status = RectIn(WindowOf(*s.StatusLine), form);
  // Both values are in the form's client coordinates, so the bar must end exactly at the client
  // area's lower edge.
  EXPECT_EQ(status.top, client.bottom - bar);
  EXPECT_EQ(status.right - status.left, client.right);
  // Centred by the live outer size, status bar included; the table's height alone would give
  // another origin.
  const ui::Point origin = ui::CentredOrigin(ui::PrimaryScreenGeometry(),
                                             ui::Size{outer.right - outer.left, outer.bottom - outer.top});
  EXPECT_EQ(outer.left, origin.x);
  EXPECT_EQ(outer.top, origin.y);

  EXPECT_NE(::SendMessageW(form, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(::SendMessageW(form, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(LayoutWin32Test, TabRunsThroughTheFocusableControlsInCreationOrderAndWraps) {
  TClassMainForm_5A05D00& s = BuildAndStart();
  HWND form = WindowOf(*s.MainForm);
  // Each edit box is listed by its edit part, the window that takes the focus. A stop at any other
  // control, such as a browse button, would break the chain.
  const std::vector<HWND> order = {WindowOf(*s.CopyButton), EditOf(s.SourceEdit->Box()), EditOf(s.DestEdit->Box()),
                                   WindowOf(*s.CancelButton), WindowOf(*s.ErrorMemo)};
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The remainder closes the ring: from the last entry, 4, the next is (4 + 1) % 5 = 0, the
    // "Copy" button. The line below walks the same pair backwards.
    EXPECT_EQ(::GetNextDlgTabItem(form, order[i], FALSE), order[(i + 1) % order.size()]) << "Tab from " << i;
    EXPECT_EQ(::GetNextDlgTabItem(form, order[(i + 1) % order.size()], TRUE), order[i]) << "Shift+Tab " << i;
  }
}

}  // namespace
}  // namespace replivo::testing
