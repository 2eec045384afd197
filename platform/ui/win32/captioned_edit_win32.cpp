/*
 * Builds a captioned edit box from a panel window with three native children: a caption above, an
 * edit part below and a browse button over the edit part's right end. Changes of size, font,
 * caption, edge or button visibility all lead to Relayout, which places the children anew.
 * Messages of the panel and its children meet in OnMessage, which sorts them by window handle. A
 * mouse press on the button and the keys in the edit part both end in PressBrowse, which runs
 * on_browse and must allow for the box being destroyed meanwhile.
 */
#include "platform/ui/win32/control_of_win32.h"

#include <algorithm>
#include <memory>
#include <string>

#include <windowsx.h>

#include "platform/ui/image.h"
#include "platform/ui/win32/image_data.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

// Lower limit for the button's width, which otherwise equals the edit part's height: 20 pixels of
// height give 24, 27 give 27.
constexpr int kMinBrowseWidth = 24;

// The high bit is set while the key is down, as of the message being handled.
bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// Children start with no size; Relayout places them. For a child window the menu argument carries
// the control's id.
HWND MakeChild(HWND parent, const wchar_t* window_class, DWORD style, DWORD ex_style) {
  return ::CreateWindowExW(ex_style, window_class, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())),
                           ::GetModuleHandleW(nullptr), nullptr);
}

// The panel (a window of our own that paints its parent's background) holds
// the caption, the edit part and the browse button, which lies over the edit
// part's right end inside its edge (a sibling above it: the edit control
// paints over windows of its own).
class Win32CaptionedEdit final : public ControlOf<ui::CaptionedEdit> {
 public:
  explicit Win32CaptionedEdit(ui::Form& form) {
    // WS_EX_CONTROLPARENT lets Tab reach the edit part inside the panel. If creation fails the
    // child handles stay null, which ApplyFont and Relayout check.
    if (Create(form, PlainWindowClass(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT) == nullptr) return;
    part_.background.Set(0xFF000005u);
    caption_ = MakeChild(window_, WC_STATICW, SS_LEFT | SS_NOPREFIX, 0);
    edit_ = MakeChild(window_, WC_EDITW, ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS, WS_EX_CLIENTEDGE);
    // No WS_TABSTOP, so Tab passes the button by; the keyboard reaches it through the edit part's
    // keys.
    browse_ = MakeChild(window_, WC_BUTTONW, BS_PUSHBUTTON | BS_ICON | WS_CLIPSIBLINGS, 0);
    ::SetWindowPos(browse_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (HWND part : {caption_, edit_, browse_}) Subclass(part);
    // The caption has a part of its own, so its colours can differ from those of the edit part,
    // which uses part_.
    AttachPart(caption_, &caption_part_);
    AttachPart(edit_, &part_);
    ::SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
    // Needed here because ApplyFont does nothing until the children exist. It also makes the first
    // layout.
    ApplyFont(font_.Handle());
    SetBrowseImage(Image::Magnifier());
  }

  HWND Caption() const { return caption_; }
  HWND Edit() const { return edit_; }
  HWND Browse() const { return browse_; }
  HWND FocusWindow() const override { return edit_; }

  void SetFont(const std::string& family, int points, std::uint32_t colour) override {
    caption_part_.text = colour;
    ControlOf::SetFont(family, points, colour);
  }
  void SetSunken(bool on) override {
    // The edge takes room from the edit part's client area, and the button lies inside that area,
    // so both have to be laid out again.
    SetStyleBits(edit_, GWL_EXSTYLE, WS_EX_CLIENTEDGE, on);
    Relayout();
  }
  void SetCaption(const std::string& caption) override {
    ::SetWindowTextW(caption_, Wide(caption).c_str());
    Relayout();
  }
  void SetCaptionColour(std::uint32_t colour) override {
    caption_part_.background.Set(colour);
    ::InvalidateRect(caption_, nullptr, TRUE);
  }
  void SetText(const std::string& path) override { ::SetWindowTextW(edit_, Wide(path).c_str()); }
  // Replaces the text but keeps the caret, which a plain SetText does not. A selection collapses
  // to its end, cut to the new length: an end at 10 in a new text of 4 characters puts the caret
  // at 4.
  void ShowText(const std::string& path) override {
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::wstring shown = Wide(path);
    ::SetWindowTextW(edit_, shown.c_str());
    const auto caret = static_cast<LPARAM>(std::min<std::size_t>(end, shown.size()));
    ::SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(caret), caret);
  }
  std::string Text() const override { return WindowText(edit_); }
  void SetCueText(const std::string& text) override {
    // Shown only while the edit part is empty and has not the focus.
    ::SendMessageW(edit_, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  }
  void SetReadOnly(bool on) override { ::SendMessageW(edit_, EM_SETREADONLY, on ? TRUE : FALSE, 0); }
  void SetPassword(bool on) override {
    ::SendMessageW(edit_, EM_SETPASSWORDCHAR, on ? 0x25CF : 0, 0);
    ::InvalidateRect(edit_, nullptr, TRUE);
  }
  // 0 or less sends 0, which the edit control takes as its largest possible limit. The limit holds
  // for what the user enters; SetText may still put in a longer text.
  void SetMaxLength(int limit) override {
    ::SendMessageW(edit_, EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(0, limit)), 0);
  }
  void SetBrowseVisible(bool on) override {
    browse_visible_ = on;
    Relayout();
  }
  void SetBrowseImage(const Image& image) override {
    // The icon is taken from the kept copy, not from the argument, because the button does not own
    // the icon it is given.
    image_ = image;
    ::SendMessageW(browse_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(SmallIconOf(image_)));
  }
  // With the button hidden the width is 0, since Relayout shrinks it to nothing.
  Rect BrowseButtonOnScreen() const override {
    RECT rect{};
    ::GetWindowRect(browse_, &rect);
    return Rect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  }

  int CaptionHeight() const { return caption_height_; }

 private:
  void ApplyFont(HFONT font) override {
    if (caption_ == nullptr) return;
    // The browse button is left out, as it shows only an icon.
    for (HWND part : {caption_, edit_}) ::SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    Relayout();
  }

  // Example: a panel of 200 x 40 with a caption 13 high leaves an edit part 27 high. With an edge
  // of 2 pixels its client area is 196 x 23 at (2, 15), so the button, 27 wide, goes to x = 2 +
  // 196 - 27 = 171. An empty caption has height 0 and the edit part fills the panel.
  void Relayout() {
    if (caption_ == nullptr) return;
    RECT box{};
    ::GetClientRect(window_, &box);
    const std::wstring caption = WideWindowText(caption_);
    SIZE text{0, 0};
    if (!caption.empty()) {
      HDC dc = ::GetDC(caption_);
      // A fresh device context holds the system font, so the control's font must be selected or
      // the caption would be measured wrongly.
      HGDIOBJ previous = ::SelectObject(dc, font_.Handle());
      ::GetTextExtentPoint32W(dc, caption.data(), static_cast<int>(caption.size()), &text);
      ::SelectObject(dc, previous);
      ::ReleaseDC(caption_, dc);
    }
    caption_height_ = text.cy;
    ::MoveWindow(caption_, 0, 0, text.cx, text.cy, TRUE);
    ::MoveWindow(edit_, 0, text.cy, box.right, std::max(0, static_cast<int>(box.bottom - text.cy)), TRUE);
    RECT inside{};
    ::GetClientRect(edit_, &inside);
    POINT origin{0, 0};
    ::MapWindowPoints(edit_, window_, &origin, 1);
    // The same width becomes the edit part's right margin, which keeps the text from running under
    // the button; hidden, both are 0.
    const int width = browse_visible_ ? std::max(kMinBrowseWidth, static_cast<int>(box.bottom - text.cy)) : 0;
    ::MoveWindow(browse_, origin.x + inside.right - width, origin.y, width, inside.bottom, TRUE);
    ::ShowWindow(browse_, browse_visible_ ? SW_SHOWNA : SW_HIDE);
    ::SendMessageW(edit_, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width));
  }

  // Runs the browse button's press; the box may be gone once it returns (the
  // picker is modal, and the window may close meanwhile).
  void PressBrowse(bool focus_back) {
    const std::weak_ptr<int> alive = life_;
    if (on_browse) on_browse();
    // The life check comes first: once the box is gone, reading edit_ itself would be invalid.
    if (focus_back && !alive.expired() && ::IsWindow(edit_)) ::SetFocus(edit_);
  }

  // True means the message is answered with result; false leaves it to the window's usual
  // handling.
  bool OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
    if (window == window_) return OnPanelMessage(message, wparam, lparam, result);
    if (window == edit_) return OnEditMessage(message, wparam, lparam, result);
    if (window == browse_) return OnButtonMessage(message, wparam, lparam, result);
    return false;
  }

  bool OnPanelMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    // Windows sends the children's notifications and colour requests to the panel as their parent,
    // so these are answered first.
    if (AnswerChild(message, wparam, lparam, result)) return true;
    switch (message) {
      case WM_ERASEBKGND: {
        // No background of its own: the form's shows through.
        HWND parent = ::GetParent(window_);
        POINT origin{0, 0};
        ::MapWindowPoints(window_, parent, &origin, 1);
        // With the panel at (10, 50) in the form, the origin moves by (-10, -50), so the form
        // paints the piece that lies behind the panel. The old origin is put back for the painting
        // that follows.
        HDC dc = reinterpret_cast<HDC>(wparam);
        POINT previous{};
        ::OffsetViewportOrgEx(dc, -origin.x, -origin.y, &previous);
        ::SendMessageW(parent, WM_ERASEBKGND, wparam, 0);
        ::SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
        result = 1;
        return true;
      }
      case WM_SIZE:
        Relayout();
        return false;
      default:
        return false;
    }
  }

  // Alt+Down and F4, the keys that open a combo box's list, press the browse
  // button; the focus is back in the edit part afterwards.
  bool OnEditMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    // Bit 29 is set while Alt is held. AltGr counts as Ctrl+Alt on many layouts and is ruled out
    // by the Ctrl check.
    const bool alt_down = message == WM_SYSKEYDOWN && wparam == VK_DOWN && (lparam & (1 << 29)) != 0 &&
                          !KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT);
    const bool f4 = message == WM_KEYDOWN && wparam == VK_F4 && !KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT) &&
                    !KeyDown(VK_MENU);
    if ((alt_down || f4) && browse_visible_ && ::IsWindowEnabled(browse_)) {
      // Set before the press, after which nothing of this object may be touched.
      result = 0;
      PressBrowse(true);
      return true;
    }
    return false;
  }

  // The button never takes the focus: its mouse press is handled here
  // instead of by the button's own procedure, which would focus it.
  bool OnButtonMessage(UINT message, WPARAM, LPARAM lparam, LRESULT& result) {
    result = 0;
    switch (message) {
      case WM_LBUTTONDOWN:
      // The second press of a quick pair arrives as a double click and has to count as a press
      // too.
      case WM_LBUTTONDBLCLK:
        pressing_ = true;
        ::SetCapture(browse_);
        ::SendMessageW(browse_, BM_SETSTATE, TRUE, 0);
        return true;
      case WM_MOUSEMOVE:
        // The capture brings moves from outside as well, so the button rises when the pointer
        // leaves it and sinks again when it returns.
        if (!pressing_) return false;
        ::SendMessageW(browse_, BM_SETSTATE, PointerInside(lparam) ? TRUE : FALSE, 0);
        return true;
      case WM_LBUTTONUP: {
        if (!pressing_) return true;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case would
        // otherwise treat the release as a lost capture.
        pressing_ = false;
        ::ReleaseCapture();
        ::SendMessageW(browse_, BM_SETSTATE, FALSE, 0);
        // Letting go outside the button cancels the press.
        if (PointerInside(lparam)) PressBrowse(false);
        return true;
      }
      case WM_CAPTURECHANGED:
        // Another window took the capture during the press: the button rises and on_browse is not
        // run.
        if (pressing_) {
          pressing_ = false;
          ::SendMessageW(browse_, BM_SETSTATE, FALSE, 0);
        }
        return false;
      case WM_SETFOCUS:
        ::SetFocus(edit_);
        return true;
      default:
        return false;
    }
  }

  bool PointerInside(LPARAM lparam) const {
    RECT client{};
    ::GetClientRect(browse_, &client);
    // Read as signed values, since under capture a pointer left of or above the button has
    // negative coordinates.
    const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    return ::PtInRect(&client, point) != FALSE;
  }

  HWND caption_ = nullptr;
  HWND edit_ = nullptr;
  HWND browse_ = nullptr;
  Part caption_part_;
  Image image_;
  bool browse_visible_ = true;
  bool pressing_ = false;
  int caption_height_ = 0;
  // Only its lifetime matters, not its value: it ends with the box, and PressBrowse watches it
  // through a weak_ptr.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace

// These casts are unchecked: the box must be one that MakeCaptionedEdit made.
HWND CaptionOf(const ui::CaptionedEdit& box) { return static_cast<const Win32CaptionedEdit&>(box).Caption(); }
HWND EditOf(const ui::CaptionedEdit& box) { return static_cast<const Win32CaptionedEdit&>(box).Edit(); }
HWND BrowseButtonOf(const ui::CaptionedEdit& box) { return static_cast<const Win32CaptionedEdit&>(box).Browse(); }

}  // namespace replivo::ui::win32

namespace replivo::ui {

std::unique_ptr<CaptionedEdit> MakeCaptionedEdit(Form& form) {
  return std::make_unique<win32::Win32CaptionedEdit>(form);
}

}  // namespace replivo::ui
