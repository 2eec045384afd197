// The Win32 backend's form and controls, looked at through their windows:
// styles, colours answered by system index or RGB, fonts at the screen's
// dpi, texts in UTF-16, the frame and the bottom bar, keys and the mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/colour.h"
#include "platform/ui/controls.h"
#include "platform/ui/font.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"
#include "platform/ui/win32/image_data.h"
#include "platform/ui/win32/magnifier_win32.h"
#include "platform/ui/win32/native_controls_win32.h"
#include "platform/ui/win32/testing/wait_for.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

using testing::WaitFor;

LONG_PTR Style(HWND window) { return ::GetWindowLongPtrW(window, GWL_STYLE); }
LONG_PTR ExStyle(HWND window) { return ::GetWindowLongPtrW(window, GWL_EXSTYLE); }

// Gives the window's whole outer rectangle, borders included, in the client coordinates of
// `parent`. A RECT is two POINTs in a row, hence the count of 2 when mapping from the screen.
RECT ClientRectIn(HWND window, HWND parent) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Left, top, width and height as a vector: RECT has no comparison of its own, and a failed check
// prints all four numbers.
std::vector<int> Box(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The colour of the brush returned, then the text and background colours the parent left set in
// the device context.
struct Answer {
  COLORREF brush;
  COLORREF text;
  COLORREF ground;
};

// What `child`'s parent answers its colour message with.
Answer ColoursOf(HWND child, UINT message) {
  // A memory context is enough, since the parent only sets colours in it and nothing is painted.
  HDC dc = ::CreateCompatibleDC(nullptr);
  const auto brush = reinterpret_cast<HBRUSH>(
      ::SendMessageW(::GetParent(child), message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child)));
  LOGBRUSH info{};
  ::GetObjectW(brush, sizeof(info), &info);
  // The text and background colours live in the context, so they are read before it is deleted.
  // The brush is not deleted here: it stays with the side that answered.
  Answer answer{info.lbColor, ::GetTextColor(dc), ::GetBkColor(dc)};
  ::DeleteDC(dc);
  return answer;
}

// Asks the window itself rather than the control object, which shows that the font message really
// reached it. A window without a font set leaves the structure all zero.
LOGFONTW FontShownBy(HWND window) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
  ::GetObjectW(handle, sizeof(font), &font);
  return font;
}

// Gives each test a fresh, still hidden form. The tests hold their controls in local variables, so
// those are destroyed before form_ and take their own windows down while the form's window still
// exists.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = MakeForm();
    form_->SetOuterSize(Size{329, 356});
    // A high byte of 0xFF makes the low bits a system colour index: 0x0F is 15, COLOR_BTNFACE.
    form_->SetColour(0xFF00000Fu);
  }
  HWND FormWindow() const { return WindowOf(*form_); }

  std::unique_ptr<Form> form_;
};

TEST_F(ControlsTest, TheFormHasAFixedFrameAndItsBottomBarBelowTheClientArea) {
  HWND window = FormWindow();
  const LONG_PTR style = Style(window);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_VISIBLE), 0);
  // (The system itself adds WS_EX_WINDOWEDGE to every window with a caption.)
  EXPECT_EQ(ExStyle(window) & (WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_CLIENTEDGE), 0);
  EXPECT_FALSE(form_->IsVisible()) << "built hidden";

  std::unique_ptr<StatusBar> bar = MakeStatusBar(*form_);
  bar->Show();
  form_->SetBottomBar(*bar);
  // Measured instead of written as a number, because the bar's height follows its font and so the
  // screen's dpi.
  const int bar_height = static_cast<int>(WindowSize(WindowOf(*bar)).cy);
  EXPECT_GT(bar_height, 0);
  // An empty client rectangle grows into the frame around it. With borders of 3 and a top of 26 it
  // becomes {-3, -26, 3, 3}, so the client size expected below would be 329 - 6 = 323 by 356 - 29
  // = 327.
  RECT frame{0, 0, 0, 0};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(style), FALSE, static_cast<DWORD>(ExStyle(window)));
  // The bar is added below the size asked for: a bar 20 high makes the real window 376 high, while
  // OuterSize still answers 356.
  EXPECT_EQ(form_->FrameSize(), (Size{329, 356 + bar_height}));
  EXPECT_EQ(form_->OuterSize(), (Size{329, 356}));
  EXPECT_EQ(form_->ClientSize(),
            (Size{329 - (frame.right - frame.left), 356 - (frame.bottom - frame.top)}));
  // The bar begins where the form's client size ends. ClientSize therefore leaves out the bar's
  // strip, although the strip lies inside the window's real client area.
  EXPECT_EQ(Box(ClientRectIn(WindowOf(*bar), window)),
            (std::vector<int>{0, form_->ClientSize().height, form_->ClientSize().width, bar_height}));
  EXPECT_NE(Style(WindowOf(*bar)) & SBARS_SIZEGRIP, 0);
  EXPECT_EQ(::SendMessageW(WindowOf(*bar), SB_GETPARTS, 0, 0), 1) << "one area";

  form_->MoveTo(Point{40, 30});
  form_->Show();
  EXPECT_TRUE(form_->IsVisible());
  EXPECT_FALSE(::IsZoomed(window) || ::IsIconic(window));
  RECT outer{};
  ::GetWindowRect(window, &outer);
  // Showing the form must neither move it nor take the bar's height out of the 356.
  EXPECT_EQ(Box(outer), (std::vector<int>{40, 30, 329, 356 + bar_height}));
}

TEST_F(ControlsTest, ACloseRequestIsAskedEachTimeAndNeverDestroysTheWindow) {
  // One answer for each of the two requests below, a refusal and then a consent; neither may
  // destroy the window.
  std::vector<bool> answers = {false, true};
  std::size_t asked = 0;
  form_->on_close_request = [&] { return answers[asked++]; };
  ::SendMessageW(FormWindow(), WM_CLOSE, 0, 0);
  ::SendMessageW(FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
  // WM_CLOSE and the system menu's close command must each ask exactly once, although the second
  // normally leads to a WM_CLOSE of its own.
  EXPECT_EQ(asked, 2u);
  EXPECT_TRUE(::IsWindow(FormWindow())) << "the window goes with the object, not with the close";
}

TEST_F(ControlsTest, ColoursAreAnsweredBySystemIndexOrAsRgbWithTheTextColour) {
  std::unique_ptr<Label> label = MakeLabel(*form_);
  // A high byte of 0 means a direct colour with red in the lowest byte: 0x00F0FBFF is red FF,
  // green FB, blue F0. In the same way the text colour 0x00102030 is red 30, green 20, blue 10.
  label->SetColour(0x00F0FBFFu);
  label->SetFont(kSchemeFontFamily, kSchemeFontPoints, 0x00102030u);
  Answer answer = ColoursOf(WindowOf(*label), WM_CTLCOLORSTATIC);
  EXPECT_EQ(answer.brush, RGB(0xFF, 0xFB, 0xF0));
  EXPECT_EQ(answer.ground, RGB(0xFF, 0xFB, 0xF0));
  EXPECT_EQ(answer.text, RGB(0x30, 0x20, 0x10));
  // The index is resolved by GetSysColor, so the expected values follow the colours set on the
  // machine that runs the test.
  for (const int index : {COLOR_BTNFACE, COLOR_WINDOW, COLOR_BTNSHADOW, COLOR_HIGHLIGHT}) {
    label->SetColour(0xFF000000u | static_cast<std::uint32_t>(index));
    answer = ColoursOf(WindowOf(*label), WM_CTLCOLORSTATIC);
    EXPECT_EQ(answer.brush, ::GetSysColor(index)) << index;
  }

  std::unique_ptr<LineList> list = MakeLineList(*form_);
  list->SetColour(0xFF000005u);
  // The list is an edit control that is not read-only, so its colour message is WM_CTLCOLOREDIT
  // and not the static one.
  EXPECT_EQ(ColoursOf(WindowOf(*list), WM_CTLCOLOREDIT).brush, ::GetSysColor(COLOR_WINDOW));

  // Gives the edit part and the caption different colours, to show that the parent tells its two
  // children apart when it answers.
  std::unique_ptr<CaptionedEdit> box = MakeCaptionedEdit(*form_);
  box->SetColour(0xFF000005u);
  box->SetCaptionColour(0xFF00000Fu);
  EXPECT_EQ(ColoursOf(EditOf(*box), WM_CTLCOLOREDIT).brush, ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(ColoursOf(CaptionOf(*box), WM_CTLCOLORSTATIC).brush, ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColoursOf(CaptionOf(*box), WM_CTLCOLORSTATIC).text, RGB(0, 0, 0));

  std::unique_ptr<ProgressBar> bar = MakeProgressBar(*form_);
  bar->SetColour(0xFF00000Fu);
  bar->SetBarColour(0xFF000010u);
  // A progress bar sends its parent no colour message. It keeps its colours itself, so they are
  // asked from the bar, already resolved from index to RGB: 0x10 is 16, COLOR_BTNSHADOW.
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(WindowOf(*bar), PBM_GETBARCOLOR, 0, 0)), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(WindowOf(*bar), PBM_GETBKCOLOR, 0, 0)), ::GetSysColor(COLOR_BTNFACE));
}

TEST_F(ControlsTest, EveryControlShowsItsOwnFontAtTheScreensDpi) {
  std::vector<std::unique_ptr<Control>> controls;
  controls.push_back(MakeButton(*form_));
  controls.push_back(MakeProgressBar(*form_));
  controls.push_back(MakeLabel(*form_));
  controls.push_back(MakeLineList(*form_));
  controls.push_back(MakeStatusBar(*form_));
  controls.push_back(MakeCaptionedEdit(*form_));
  auto* box = static_cast<CaptionedEdit*>(controls.back().get());
  // A negative height asks for the height of the characters without the internal leading, which is
  // how a point size is turned into pixels.
  const LONG height = -FontPixelHeight(kSchemeFontPoints, PrimaryScreenDpi());
  // Every window that shows text (not the bar, not the edit box's panel).
  std::vector<HWND> windows;
  // The order matters for the indices below: 0 to 5 are the controls as pushed, 6 is the edit part
  // and 7 the caption. So 1 is the progress bar and 5 the captioned edit's panel, the two that are
  // skipped.
  for (const auto& control : controls) windows.push_back(WindowOf(*control));
  windows.push_back(EditOf(*box));
  windows.push_back(CaptionOf(*box));
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (i == 1 || i == 5) continue;
    const LOGFONTW font = FontShownBy(windows[i]);
    SCOPED_TRACE(::testing::Message() << "window " << i);
    EXPECT_EQ(font.lfHeight, height);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Sans Serif");
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut);
  }
  // Another size gives another font of its own.
  controls[0]->SetFont("Tahoma", 12, 0);
  EXPECT_EQ(FontShownBy(windows[0]).lfHeight, -FontPixelHeight(12, PrimaryScreenDpi()));
  // The label keeps its old height after the button's change, so the controls do not share one
  // font that a setter would alter for all.
  EXPECT_EQ(FontShownBy(windows[2]).lfHeight, height);
  // 8 points at 96 dpi are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
  EXPECT_EQ(FontPixelHeight(8, 96), 11);
}

TEST_F(ControlsTest, ButtonsArePlainPushButtonsThatEnterAndEscDoNotPress) {
  std::unique_ptr<Button> button = MakeButton(*form_);
  button->SetCaption("Копировать");
  button->SetBounds(240, 300, 70, 20);
  button->Show();
  int clicks = 0;
  button->on_click = [&] { ++clicks; };
  HWND window = WindowOf(*button);
  EXPECT_EQ(Style(window) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_NE(Style(window) & WS_TABSTOP, 0);
  EXPECT_EQ(WideWindowText(window), L"Копировать");
  EXPECT_EQ(Box(ClientRectIn(window, FormWindow())), (std::vector<int>{240, 300, 70, 20}));
  form_->Show();
  ::SetFocus(window);
  // The keys are posted, not sent, so that they pass through HandleMessage and the form's dialog
  // manager, which is what could turn Enter or Esc into a press. The key-up value 0xC0000000 sets
  // the bits for "was down" and "being released".
  for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
    ::PostMessageW(window, WM_KEYDOWN, key, 0);
    ::PostMessageW(window, WM_KEYUP, key, 0xC0000000);
  }
  // Nothing is expected to happen, so there is no condition to wait for and a fixed time has to
  // do.
  testing::HandleMessagesFor(std::chrono::milliseconds(100));
  EXPECT_EQ(clicks, 0);
  // The dialog manager can give a focused push button the default style, which would make Enter
  // press it.
  EXPECT_EQ(Style(window) & BS_TYPEMASK, BS_PUSHBUTTON) << "never made the default button";
  ::SendMessageW(window, BM_CLICK, 0, 0);
  // A direct click does reach on_click, so the zero above was not just a handler left unconnected.
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ProgressBarsAreSmoothOverZeroToAHundredAndClampOutsideIt) {
  std::unique_ptr<ProgressBar> bar = MakeProgressBar(*form_);
  HWND window = WindowOf(*bar);
  EXPECT_NE(Style(window) & PBS_SMOOTH, 0);
  EXPECT_EQ(Style(window) & PBS_VERTICAL, 0);
  // TRUE asks for the low limit and FALSE for the high one.
  EXPECT_EQ(::SendMessageW(window, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(::SendMessageW(window, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(FocusWindowOf(*bar), nullptr);
  // Pairs of the position set and the position read back. The bar stands at 100 when -5 is set, so
  // the 0 read afterwards can come only from clamping and not from a message ignored.
  const std::vector<std::pair<int, int>> cases = {{40, 40}, {100, 100}, {150, 100}, {-5, 0}, {0, 0}};
  for (const auto& [set, shown] : cases) {
    bar->SetPosition(set);
    EXPECT_EQ(bar->Position(), shown) << set;
  }
}

TEST_F(ControlsTest, ACaptionedEditHasItsCaptionAboveAndTheBrowseButtonInsideItsRightEnd) {
  std::unique_ptr<CaptionedEdit> box = MakeCaptionedEdit(*form_);
  box->SetCaption("Источник:");
  box->SetBounds(10, 5, 300, 34);
  box->SetCueText("   Выберите каталог");
  box->Show();
  HWND caption = CaptionOf(*box);
  HWND edit = EditOf(*box);
  HWND browse = BrowseButtonOf(*box);
  EXPECT_EQ(Box(ClientRectIn(WindowOf(*box), FormWindow())), (std::vector<int>{10, 5, 300, 34}));

  // The caption sized to its text in the control's font.
  HDC dc = ::GetDC(caption);
  // A fresh context has the system's default font, so the control's font is selected before
  // measuring; otherwise the size would not match the caption. The length 9 passed below counts
  // UTF-16 units.
  HGDIOBJ previous = ::SelectObject(dc, FontOf(*box));
  SIZE text{};
  ::GetTextExtentPoint32W(dc, L"Источник:", 9, &text);
  ::SelectObject(dc, previous);
  ::ReleaseDC(caption, dc);
  EXPECT_EQ(Box(ClientRectIn(caption, WindowOf(*box))), (std::vector<int>{0, 0, text.cx, text.cy}));
  EXPECT_NE(Style(caption) & SS_NOPREFIX, 0);
  // The edit part takes all the height the caption leaves: with a caption 13 high it starts at 13
  // and is 21 high. The button is then max(24, 21) = 24 wide.
  EXPECT_EQ(Box(ClientRectIn(edit, WindowOf(*box))), (std::vector<int>{0, text.cy, 300, 34 - text.cy}));
  EXPECT_NE(ExStyle(edit) & WS_EX_CLIENTEDGE, 0);
  EXPECT_NE(Style(edit) & WS_TABSTOP, 0);
  EXPECT_EQ(Style(edit) & (ES_MULTILINE | ES_READONLY | ES_PASSWORD), 0);

  // The button: over the edit part, max(24, height - caption) wide, as high
  // as the inside, at its right end; the text keeps clear of it.
  const int width = std::max(24, 34 - static_cast<int>(text.cy));
  // The client rectangle leaves out the sunken edge, so the button is measured against the space
  // inside it.
  RECT inside{};
  ::GetClientRect(edit, &inside);
  EXPECT_NE(Style(browse) & WS_VISIBLE, 0);
  // The first window among siblings is the topmost one.
  EXPECT_EQ(::GetWindow(browse, GW_HWNDFIRST), browse) << "above the edit part";
  EXPECT_EQ(Box(ClientRectIn(browse, edit)), (std::vector<int>{inside.right - width, 0, width, inside.bottom}));
  // The high word is the right margin; as wide as the button, it stops typed text from running
  // beneath it.
  EXPECT_EQ(HIWORD(::SendMessageW(edit, EM_GETMARGINS, 0, 0)), width);
  EXPECT_EQ(Style(browse) & WS_TABSTOP, 0);
  EXPECT_NE(Style(browse) & BS_ICON, 0);
  EXPECT_NE(::SendMessageW(browse, BM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_TRUE(WideWindowText(browse).empty());
  const Rect on_screen = box->BrowseButtonOnScreen();
  RECT screen{};
  ::GetWindowRect(browse, &screen);
  EXPECT_EQ(on_screen, (Rect{screen.left, screen.top, width, inside.bottom}));

  wchar_t cue[64] = {};
  ASSERT_TRUE(::SendMessageW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64));
  // The three leading blanks belong to the cue and must come back untrimmed.
  EXPECT_EQ(std::wstring(cue), L"   Выберите каталог");
  // 0x7FFFFFFE is the largest limit a single-line edit box takes. The cast keeps the comparison
  // unsigned.
  EXPECT_GE(static_cast<DWORD>(::SendMessageW(edit, EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEu);

  box->SetBrowseVisible(false);
  EXPECT_FALSE(::IsWindowVisible(browse));
  // With the button hidden the margin goes back to 0 and the text gets the full width.
  EXPECT_EQ(HIWORD(::SendMessageW(edit, EM_GETMARGINS, 0, 0)), 0);
}

TEST_F(ControlsTest, ShowTextKeepsTheCaretWhereTheNewTextAllows) {
  std::unique_ptr<CaptionedEdit> box = MakeCaptionedEdit(*form_);
  HWND edit = EditOf(*box);
  box->SetText("C:\\Фото\\2024");
  EXPECT_EQ(box->Text(), "C:\\Фото\\2024");
  ::SendMessageW(edit, EM_SETSEL, 5, 5);
  // The caret counts UTF-16 units, not UTF-8 bytes: 5 is after "C:\Фо", which takes 7 bytes. The
  // new text has 14 units, so 5 still fits.
  box->ShowText("D:\\Backup\\Фото");
  EXPECT_EQ(box->Text(), "D:\\Backup\\Фото");
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 5u);
  EXPECT_EQ(end, 5u);
  ::SendMessageW(edit, EM_SETSEL, 12, 12);
  box->ShowText("E:\\");
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Position 12 lies beyond the 3 units of the new text, so the caret is cut back to 3.
  EXPECT_EQ(end, 3u) << "at the end of the shorter text";
}

TEST_F(ControlsTest, TheBrowseButtonIsPressedByTheMouseAndByAltDownOrF4AndNeverTakesTheFocus) {
  std::unique_ptr<CaptionedEdit> box = MakeCaptionedEdit(*form_);
  box->SetCaption("Приёмник:");
  box->SetBounds(10, 45, 300, 34);
  box->Show();
  form_->Show();
  HWND edit = EditOf(*box);
  HWND browse = BrowseButtonOf(*box);
  // Its size counts the presses, and each entry tells where the focus was when the call came.
  std::vector<HWND> focus_at_press;
  box->on_browse = [&] {
    focus_at_press.push_back(::GetFocus());
    // The handler takes the focus away from every control, so the focus checks below show what
    // each way of pressing does after the call returns.
    form_->ClearFocus();
  };
  ::SetFocus(edit);
  ::SendMessageW(browse, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_NE(::GetFocus(), browse);
  ::SendMessageW(browse, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // Stops the test here if no press arrived, since the next check reads the first entry.
  ASSERT_EQ(focus_at_press.size(), 1u);
  EXPECT_NE(focus_at_press[0], browse);
  EXPECT_EQ(::GetFocus(), FormWindow()) << "after a click no control has the focus";

  // A press let go outside the button is no click.
  ::SendMessageW(browse, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::SendMessageW(browse, WM_LBUTTONUP, 0, MAKELPARAM(-50, 5));
  // The release at x = -50 is left of the button, so the count stays at 1.
  EXPECT_EQ(focus_at_press.size(), 1u);

  ::SetFocus(edit);
  ::SendMessageW(edit, WM_KEYDOWN, VK_F4, 0);
  ::SendMessageW(edit, WM_SYSKEYDOWN, VK_DOWN, 1 << 29);
  // One mouse click, F4 and Alt+Down make 3. Bit 29 in the message above says that Alt is held.
  EXPECT_EQ(focus_at_press.size(), 3u);
  // The handler cleared the focus here as well, so the key path must set it back after the call;
  // the mouse path does not.
  EXPECT_EQ(::GetFocus(), edit) << "the focus is back in the edit part after a key press";
  ::SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);  // Down alone is the caret's
  EXPECT_EQ(focus_at_press.size(), 3u);
  ::SetFocus(browse);
  // Even focus given to the button directly must not stay there.
  EXPECT_NE(::GetFocus(), browse);
}

TEST_F(ControlsTest, LabelsWrapShowAmpersandsAndFitTheirText) {
  std::unique_ptr<Label> label = MakeLabel(*form_);
  HWND window = WindowOf(*label);
  EXPECT_EQ(Style(window) & SS_TYPEMASK, SS_LEFT) << "left-aligned, wrapped at words";
  EXPECT_NE(Style(window) & SS_NOPREFIX, 0) << "an ampersand is shown as itself";
  EXPECT_EQ(FocusWindowOf(*label), nullptr);
  label->SetText("From - C:\\A & B\r\nTo - D:\\Ä");
  EXPECT_EQ(label->Text(), "From - C:\\A & B\r\nTo - D:\\Ä");
  label->SetText("");
  EXPECT_EQ(label->Text(), "");
  label->SetWordWrap(false);
  // Turning wrapping off must replace the whole type field, not add a bit beside the old type.
  EXPECT_EQ(Style(window) & SS_TYPEMASK, SS_LEFTNOWORDWRAP);

  label->SetText("Error");
  label->SetBounds(10, 175, 26, 17);
  label->FitToText();
  HDC dc = ::GetDC(window);
  HGDIOBJ previous = ::SelectObject(dc, FontOf(*label));
  SIZE text{};
  ::GetTextExtentPoint32W(dc, L"Error", 5, &text);
  ::SelectObject(dc, previous);
  ::ReleaseDC(window, dc);
  // Only the size follows the text: the corner stays at 10, 175 while the 26 by 17 gives way to
  // the measured size.
  EXPECT_EQ(Box(ClientRectIn(window, FormWindow())), (std::vector<int>{10, 175, text.cx, text.cy}));
}

TEST_F(ControlsTest, TheLineListTakesNewLinesOnTopWithoutLimitAndLetsTabMoveOn) {
  std::unique_ptr<LineList> list = MakeLineList(*form_);
  HWND window = WindowOf(*list);
  const LONG_PTR style = Style(window);
  EXPECT_EQ(style & (ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_NOHIDESEL | ES_WANTRETURN | WS_HSCROLL |
                     WS_VSCROLL | WS_TABSTOP),
            ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_NOHIDESEL | ES_WANTRETURN | WS_HSCROLL | WS_VSCROLL |
                WS_TABSTOP);
  EXPECT_EQ(style & ES_READONLY, 0);
  list->AddLineOnTop("A");
  list->AddLineOnTop("Б");
  // The newer line comes first, and each line ends with its own line break, the last one included.
  EXPECT_EQ(list->Text(), "Б\r\nA\r\n");
  list->Clear();
  EXPECT_EQ(list->Text(), "");
  const std::string long_line(40000, 'x');
  list->AddLineOnTop(long_line);
  EXPECT_EQ(list->Text(), long_line + "\r\n") << "beyond the default limit of 32K";
  // The view stays at the top, where the newest line is, and does not follow the inserted text
  // down.
  EXPECT_EQ(::SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  // The dialog manager asks a control about one particular key by passing its message along.
  // Neither flag may come back for Tab, or the key would go to the list instead of moving the
  // focus.
  MSG tab{window, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_EQ(::SendMessageW(window, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)) &
                (DLGC_WANTALLKEYS | DLGC_WANTTAB),
            0);
  MSG enter{window, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  // Enter is the opposite case: the list claims it, so it can start a new line.
  EXPECT_NE(::SendMessageW(window, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS, 0);
  list->SetReadOnly(true);
  EXPECT_NE(Style(window) & ES_READONLY, 0);
}

TEST_F(ControlsTest, TheStatusBarShowsOneTextAcrossItsWidth) {
  std::unique_ptr<StatusBar> bar = MakeStatusBar(*form_);
  HWND window = WindowOf(*bar);
  EXPECT_EQ(FocusWindowOf(*bar), nullptr);
  bar->SetText("Источник 3 файлов Приёмник 1 файлов");
  EXPECT_EQ(bar->Text(), "Источник 3 файлов Приёмник 1 файлов");
  int right_edge = 0;
  // The call returns the number of areas and fills in as many right edges as the first argument
  // allows.
  EXPECT_EQ(::SendMessageW(window, SB_GETPARTS, 1, reinterpret_cast<LPARAM>(&right_edge)), 1);
  EXPECT_EQ(right_edge, -1) << "to the bar's end";
  // The high word holds the drawing style: neither raised nor set for right-to-left reading.
  EXPECT_EQ(HIWORD(::SendMessageW(window, SB_GETTEXTLENGTHW, 0, 0)) & (SBT_POPOUT | SBT_RTLREADING), 0);
  bar->SetSizeGrip(false);
  EXPECT_EQ(Style(window) & SBARS_SIZEGRIP, 0);
}

TEST_F(ControlsTest, TabRunsThroughTheFocusableControlsInTheChainedOrderAndWraps) {
  std::unique_ptr<Button> copy = MakeButton(*form_);
  std::unique_ptr<ProgressBar> bar = MakeProgressBar(*form_);
  std::unique_ptr<CaptionedEdit> box = MakeCaptionedEdit(*form_);
  std::unique_ptr<LineList> list = MakeLineList(*form_);
  std::unique_ptr<Button> cancel = MakeButton(*form_);
  copy->SetBounds(240, 300, 70, 20);
  bar->SetBounds(10, 85, 300, 18);
  box->SetBounds(10, 5, 300, 34);
  list->SetBounds(10, 190, 300, 100);
  cancel->SetBounds(10, 300, 70, 20);
  // The dialog manager passes over hidden controls, so each has to be shown before the order can
  // be followed.
  for (Control* control : std::vector<Control*>{copy.get(), bar.get(), box.get(), list.get(), cancel.get()}) {
    control->Show();
  }
  // The chain puts cancel before list, although list was created first, so the order checked below
  // can come only from this call. The progress bar is chained too but takes no focus, and Tab
  // passes over it.
  form_->ChainTabOrder({copy.get(), bar.get(), box.get(), cancel.get(), list.get()});
  form_->Show();
  ::SetForegroundWindow(FormWindow());
  // For the captioned edit the stop is its edit part, a child of the box's own window, so the
  // search has to go down into that window.
  const std::vector<HWND> order = {WindowOf(*copy), EditOf(*box), WindowOf(*cancel), WindowOf(*list)};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const HWND next = ::GetNextDlgTabItem(FormWindow(), order[i], FALSE);
    // The remainder closes the ring: from the last entry, 3, the next is (3 + 1) % 4 = 0, the copy
    // button.
    EXPECT_EQ(next, order[(i + 1) % order.size()]) << "Tab from " << i;
    EXPECT_EQ(::GetNextDlgTabItem(FormWindow(), next, TRUE), order[i]) << "Shift+Tab back to " << i;
  }
  // A Tab key pressed in the list goes through the dialog manager.
  ::SetFocus(WindowOf(*list));
  ::PostMessageW(WindowOf(*list), WM_KEYDOWN, VK_TAB, 0);
  ::PostMessageW(WindowOf(*list), WM_KEYUP, VK_TAB, 0xC0000000);
  // The list is last in the chain, so the Tab posted to it must wrap round to the copy button.
  // Posting matters, because a sent key would bypass the message handling under test.
  ASSERT_TRUE(WaitFor([&] { return ::GetFocus() == WindowOf(*copy); }, std::chrono::seconds(2)));
  EXPECT_EQ(list->Text(), "") << "Tab typed no tab";
}

TEST(ImagesTest, TheMagnifierIsALightLensWithADarkRimAndAHandleOnATransparentGround) {
  const std::vector<std::uint32_t> pixels = MagnifierPixels();
  // The later checks index into the pixels, so a wrong size ends the test here.
  ASSERT_EQ(pixels.size(), 256u);
  // Rows run from the top, 16 pixels each: (7, 7) is element 7 * 16 + 7 = 119.
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 16 + x)]; };
  const auto alpha = [](std::uint32_t pixel) { return pixel >> 24; };
  const auto blue = [](std::uint32_t pixel) { return pixel & 0xFF; };
  const auto red = [](std::uint32_t pixel) { return (pixel >> 16) & 0xFF; };
  // Bottom left and top right lie outside both lens and handle, so they must be fully transparent.
  EXPECT_EQ(alpha(at(0, 15)), 0u);
  EXPECT_EQ(alpha(at(15, 0)), 0u);
  EXPECT_EQ(alpha(at(7, 7)), 255u);
  EXPECT_GT(blue(at(7, 7)), 0xE0u) << "light glass";
  EXPECT_EQ(alpha(at(6, 1)), 255u);
  EXPECT_LT(red(at(6, 1)), 0x60u) << "dark rim";
  EXPECT_EQ(alpha(at(12, 12)), 255u) << "handle";
  EXPECT_FALSE(Image::Magnifier().IsNull());
}

TEST(ImagesTest, TheIconGroupOfTheResourcesHoldsOurIconInThreeSizes) {
  const Image icon = Image::FromResources("ASMA");
  ASSERT_FALSE(icon.IsNull());
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC group = ::FindResourceW(module, L"ASMA", RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  // Resource memory belongs to the loaded module and stays valid with it, so nothing is released
  // here.
  auto* directory = static_cast<BYTE*>(::LockResource(::LoadResource(module, group)));
  for (int side : {48, 32, 16}) {
    // Picks the group's best match for the size. That may be an image of another size, so the
    // width is checked below.
    const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, side, side, LR_DEFAULTCOLOR);
    HRSRC image = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
    ASSERT_NE(image, nullptr) << side;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(module, image)));
    EXPECT_EQ(header->biWidth, side);
    // An icon's header counts the colour rows and the mask rows together, so the image of 48 has a
    // height of 96.
    EXPECT_EQ(header->biHeight, 2 * side);
    EXPECT_EQ(header->biBitCount, 32);
    // Drawn, not blank: an opaque middle, a see-through corner (rows are
    // stored bottom first, so row 0 is the bottom row).
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(header + 1);
    // At 32 bits there is no colour table and the pixels follow the header directly. For side 48
    // the middle is element 24 * 48 + 24 = 1176.
    EXPECT_EQ(pixels[(side / 2) * side + side / 2] >> 24, 255u) << side;
    EXPECT_EQ(pixels[0] >> 24, 0u) << side;
  }
  // A name without a group gives a null image.
  EXPECT_TRUE(Image::FromResources("NOSUCHGROUP").IsNull());
}

}  // namespace
}  // namespace replivo::ui::win32
