#include "platform/ui/win32/native_controls_win32.h"

#include <algorithm>
#include <string>
#include <utility>

#include <uxtheme.h>
#include <windowsx.h>

#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/win32/image_data.h"
#include "platform/ui/win32/loop_win32.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int kMinBrowseWidth = 24;

// Control ids start above IDOK and IDCANCEL and every other id the dialog
// manager gives a meaning.
int NextControlId() {
  static int next = 1000;
  return next++;
}

bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

// --- Form ----------------------------------------------------------------------

class Win32Form final : public ui::Form, private MessageTarget {
 public:
  Win32Form()
      : window_(::CreateWindowExW(0, PlainWindowClass(), L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr)) {
    Subclass(window_);
    AddForm(window_);
    font_.Set(kSchemeFontFamily, kSchemeFontPoints, [this](HFONT font) { SendFont(font); });
    if (!ApplicationIcon().IsNull()) SetIcon(ApplicationIcon());
  }

  ~Win32Form() override {
    if (window_ != nullptr) ::DestroyWindow(window_);
  }

  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  HWND Window() const { return window_; }

  void SetCaption(const std::string& caption) override { ::SetWindowTextW(window_, Wide(caption).c_str()); }

  void MoveTo(Point outer_top_left) override {
    ::SetWindowPos(window_, nullptr, outer_top_left.x, outer_top_left.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void SetOuterSize(Size outer) override {
    outer_ = outer;
    Fit();
  }
  Size OuterSize() const override { return outer_; }

  Size FrameSize() const override {
    const SIZE size = WindowSize(window_);
    return Size{size.cx, size.cy};
  }

  Size ClientSize() const override {
    RECT client{};
    ::GetClientRect(window_, &client);
    return Size{client.right, std::max(0, static_cast<int>(client.bottom) - BarHeight())};
  }

  // The frame is what the system makes of the styles (the window rectangle
  // less the client rectangle), known from creation on.
  void Fit() override {
    RECT window{};
    RECT client{};
    ::GetWindowRect(window_, &window);
    ::GetClientRect(window_, &client);
    const SIZE frame{(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
    const bool changed = frame.cx != fitted_frame_.cx || frame.cy != fitted_frame_.cy;
    fitted_frame_ = frame;
    const int width = std::max(static_cast<int>(frame.cx), outer_.width);
    const int height = std::max(static_cast<int>(frame.cy), outer_.height) + BarHeight();
    ::SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceBar();
    if (changed && on_frame_changed) on_frame_changed();
  }

  void SetColour(std::uint32_t colour) override {
    part_.background.Set(colour);
    ::InvalidateRect(window_, nullptr, TRUE);
  }

  void SetFont(const std::string& family, int points, std::uint32_t colour) override {
    part_.text = colour;
    font_.Set(family, points, [this](HFONT font) { SendFont(font); });
  }

  void SetIcon(const Image& icon) override {
    icon_ = icon;
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(BigIconOf(icon_)));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIconOf(icon_)));
  }

  void Show() override {
    ::ShowWindow(window_, SW_SHOWNORMAL);
    Fit();
    ::UpdateWindow(window_);
  }

  bool IsVisible() const override { return ::IsWindowVisible(window_) != FALSE; }

  void SetBottomBar(StatusBar& bar) override {
    bar_ = WindowOf(bar);
    Fit();
  }

  void ChainTabOrder(const std::vector<Control*>& ordered) override {
    // The dialog manager goes through the tab stops in z-order, wrapping
    // around: the focusable controls are put on top in the given order.
    HWND previous = HWND_TOP;
    for (const Control* control : ordered) {
      HWND focus = FocusWindowOf(*control);
      if (focus == nullptr || (::GetWindowLongPtrW(focus, GWL_STYLE) & WS_TABSTOP) == 0) continue;
      HWND child = WindowOf(*control);
      ::SetWindowPos(child, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      previous = child;
    }
  }

  void ClearFocus() override {
    last_focus_ = nullptr;
    ::SetFocus(window_);
  }

 private:
  int BarHeight() const {
    if (bar_ == nullptr || !::IsWindow(bar_)) return 0;
    return WindowSize(bar_).cy;
  }

  void PlaceBar() {
    // A status bar lays itself along its parent's bottom edge.
    if (bar_ != nullptr && ::IsWindow(bar_)) ::SendMessageW(bar_, WM_SIZE, 0, 0);
  }

  void SendFont(HFONT font) { ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE); }

  bool OnMessage(HWND, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
    if (AnswerChild(message, wparam, lparam, result)) return true;
    switch (message) {
      case WM_CLOSE:
        // The kind ends the loop on an accepted close; the window goes with
        // the object.
        if (on_close_request) on_close_request();
        result = 0;
        return true;
      case WM_COMMAND:
        result = 0;
        return true;
      case WM_ERASEBKGND: {
        RECT client{};
        ::GetClientRect(window_, &client);
        ::FillRect(reinterpret_cast<HDC>(wparam), &client, part_.background.Handle());
        result = 1;
        return true;
      }
      case WM_SIZE:
        PlaceBar();
        return false;
      case WM_ACTIVATE: {
        // The control that had the focus gets it back when the window is
        // active again, unless the focus was cleared.
        if (LOWORD(wparam) == WA_INACTIVE) {
          HWND focus = ::GetFocus();
          last_focus_ = (focus != nullptr && ::IsChild(window_, focus)) ? focus : nullptr;
          return false;
        }
        if (HIWORD(wparam) == 0 && last_focus_ != nullptr && ::IsWindow(last_focus_) &&
            ::IsChild(window_, last_focus_)) {
          ::SetFocus(last_focus_);
          result = 0;
          return true;
        }
        return false;
      }
      default:
        return false;
    }
  }

  void OnGone(HWND window) override {
    RemoveForm(window);
    window_ = nullptr;
  }

  HWND window_;
  Size outer_;
  SIZE fitted_frame_{0, 0};
  HWND bar_ = nullptr;
  HWND last_focus_ = nullptr;
  Part part_;
  Font font_;
  Image icon_;
};

// --- What every control shares -----------------------------------------------

NativeControl::~NativeControl() {
  if (tooltip_ != nullptr && ::IsWindow(tooltip_)) ::DestroyWindow(tooltip_);
  if (alive_ && window_ != nullptr) ::DestroyWindow(window_);
}

HWND NativeControl::Create(ui::Form& form, const wchar_t* window_class, DWORD style, DWORD ex_style) {
  window_ = ::CreateWindowExW(ex_style, window_class, L"", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0,
                              WindowOf(form), reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())),
                              ::GetModuleHandleW(nullptr), nullptr);
  alive_ = window_ != nullptr;
  if (!alive_) return nullptr;
  Subclass(window_);
  AttachPart(window_, &part_);
  font_.Set(kSchemeFontFamily, kSchemeFontPoints, [this](HFONT font) { ApplyFont(font); });
  return window_;
}

void NativeControl::ApplyFont(HFONT font) {
  if (window_ != nullptr) ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void NativeControl::OnGone(HWND window) {
  if (window == window_) alive_ = false;
}

namespace {

HWND MakeChild(HWND parent, const wchar_t* window_class, DWORD style, DWORD ex_style) {
  return ::CreateWindowExW(ex_style, window_class, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())),
                           ::GetModuleHandleW(nullptr), nullptr);
}

template <class Interface>
class ControlOf : public Interface, public NativeControl {
 public:
  bool Exists() const override { return alive_; }
  void SetBounds(int left, int top, int width, int height) override {
    ::SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetColour(std::uint32_t colour) override {
    part_.background.Set(colour);
    ::InvalidateRect(window_, nullptr, TRUE);
  }
  void SetFont(const std::string& family, int points, std::uint32_t colour) override {
    part_.text = colour;
    font_.Set(family, points, [this](HFONT font) { ApplyFont(font); });
    ::InvalidateRect(window_, nullptr, TRUE);
  }
  void SetSunken(bool on) override { SetStyleBits(window_, GWL_EXSTYLE, WS_EX_CLIENTEDGE, on); }
  void SetHint(const std::string& text) override {
    HWND form = ::GetParent(window_);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    if (tooltip_ != nullptr) ::SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (text.empty()) return;
    if (tooltip_ == nullptr) {
      tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    }
    std::wstring wide = Wide(text);
    tool.lpszText = wide.data();
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  void Show() override { ::ShowWindow(window_, SW_SHOW); }
};

class Win32Button final : public ControlOf<ui::Button> {
 public:
  explicit Win32Button(ui::Form& form) {
    Create(form, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0);
    part_.on_command = [this](WORD code) {
      if (code == BN_CLICKED && on_click) on_click();
    };
  }
  void SetCaption(const std::string& caption) override { ::SetWindowTextW(window_, Wide(caption).c_str()); }
  void SetSunken(bool) override {}
};

class Win32ProgressBar final : public ControlOf<ui::ProgressBar> {
 public:
  explicit Win32ProgressBar(ui::Form& form) {
    Create(form, PROGRESS_CLASSW, PBS_SMOOTH, 0);
    ::SendMessageW(window_, PBM_SETRANGE32, 0, 100);
    ::SendMessageW(window_, PBM_SETPOS, 0, 0);
  }
  HWND FocusWindow() const override { return nullptr; }
  void SetSunken(bool) override {}
  // The bar's own colours show only with the visual style switched off for it.
  void SetColour(std::uint32_t colour) override {
    part_.background.Set(colour);
    ::SetWindowTheme(window_, L"", L"");
    ::SendMessageW(window_, PBM_SETBKCOLOR, 0, static_cast<LPARAM>(ColourRef(colour)));
  }
  void SetBarColour(std::uint32_t colour) override {
    ::SetWindowTheme(window_, L"", L"");
    ::SendMessageW(window_, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(ColourRef(colour)));
  }
  void SetSmooth(bool on) override { SetStyleBits(window_, GWL_STYLE, PBS_SMOOTH, on); }
  void SetRange(int min, int max) override { ::SendMessageW(window_, PBM_SETRANGE32, min, max); }
  void SetPosition(int position) override {
    ::SendMessageW(window_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    ::UpdateWindow(window_);
  }
  int Position() const override { return static_cast<int>(::SendMessageW(window_, PBM_GETPOS, 0, 0)); }
};

// The panel (a window of our own that paints its parent's background) holds
// the caption, the edit part and the browse button, which lies over the edit
// part's right end inside its edge (a sibling above it: the edit control
// paints over windows of its own).
class Win32CaptionedEdit final : public ControlOf<ui::CaptionedEdit> {
 public:
  explicit Win32CaptionedEdit(ui::Form& form) {
    if (Create(form, PlainWindowClass(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT) == nullptr) return;
    part_.background.Set(0xFF000005u);
    caption_ = MakeChild(window_, WC_STATICW, SS_LEFT | SS_NOPREFIX, 0);
    edit_ = MakeChild(window_, WC_EDITW, ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS, WS_EX_CLIENTEDGE);
    browse_ = MakeChild(window_, WC_BUTTONW, BS_PUSHBUTTON | BS_ICON | WS_CLIPSIBLINGS, 0);
    ::SetWindowPos(browse_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (HWND part : {caption_, edit_, browse_}) Subclass(part);
    AttachPart(caption_, &caption_part_);
    AttachPart(edit_, &part_);
    ::SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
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
  void SetMaxLength(int limit) override {
    ::SendMessageW(edit_, EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(0, limit)), 0);
  }
  void SetBrowseVisible(bool on) override {
    browse_visible_ = on;
    Relayout();
  }
  void SetBrowseImage(const Image& image) override {
    image_ = image;
    ::SendMessageW(browse_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(SmallIconOf(image_)));
  }
  Rect BrowseButtonOnScreen() const override {
    RECT rect{};
    ::GetWindowRect(browse_, &rect);
    return Rect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  }

  int CaptionHeight() const { return caption_height_; }

 private:
  void ApplyFont(HFONT font) override {
    if (caption_ == nullptr) return;
    for (HWND part : {caption_, edit_}) ::SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    Relayout();
  }

  void Relayout() {
    if (caption_ == nullptr) return;
    RECT box{};
    ::GetClientRect(window_, &box);
    const std::wstring caption = WideWindowText(caption_);
    SIZE text{0, 0};
    if (!caption.empty()) {
      HDC dc = ::GetDC(caption_);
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
    if (focus_back && !alive.expired() && ::IsWindow(edit_)) ::SetFocus(edit_);
  }

  bool OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
    if (window == window_) return OnPanelMessage(message, wparam, lparam, result);
    if (window == edit_) return OnEditMessage(message, wparam, lparam, result);
    if (window == browse_) return OnButtonMessage(message, wparam, lparam, result);
    return false;
  }

  bool OnPanelMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    if (AnswerChild(message, wparam, lparam, result)) return true;
    switch (message) {
      case WM_ERASEBKGND: {
        // No background of its own: the form's shows through.
        HWND parent = ::GetParent(window_);
        POINT origin{0, 0};
        ::MapWindowPoints(window_, parent, &origin, 1);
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
    const bool alt_down = message == WM_SYSKEYDOWN && wparam == VK_DOWN && (lparam & (1 << 29)) != 0 &&
                          !KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT);
    const bool f4 = message == WM_KEYDOWN && wparam == VK_F4 && !KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT) &&
                    !KeyDown(VK_MENU);
    if ((alt_down || f4) && browse_visible_ && ::IsWindowEnabled(browse_)) {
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
      case WM_LBUTTONDBLCLK:
        pressing_ = true;
        ::SetCapture(browse_);
        ::SendMessageW(browse_, BM_SETSTATE, TRUE, 0);
        return true;
      case WM_MOUSEMOVE:
        if (!pressing_) return false;
        ::SendMessageW(browse_, BM_SETSTATE, PointerInside(lparam) ? TRUE : FALSE, 0);
        return true;
      case WM_LBUTTONUP: {
        if (!pressing_) return true;
        pressing_ = false;
        ::ReleaseCapture();
        ::SendMessageW(browse_, BM_SETSTATE, FALSE, 0);
        if (PointerInside(lparam)) PressBrowse(false);
        return true;
      }
      case WM_CAPTURECHANGED:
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
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class Win32Label final : public ControlOf<ui::Label> {
 public:
  explicit Win32Label(ui::Form& form) { Create(form, WC_STATICW, SS_LEFT | SS_NOPREFIX, 0); }
  HWND FocusWindow() const override { return nullptr; }
  void SetText(const std::string& text) override { ::SetWindowTextW(window_, Wide(text).c_str()); }
  std::string Text() const override { return WindowText(window_); }
  void SetWordWrap(bool on) override {
    const LONG_PTR style = ::GetWindowLongPtrW(window_, GWL_STYLE);
    ::SetWindowLongPtrW(window_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) |
                                                (on ? SS_LEFT : SS_LEFTNOWORDWRAP));
    ::InvalidateRect(window_, nullptr, TRUE);
  }
  void FitToText() override {
    const std::wstring text = WideWindowText(window_);
    HDC dc = ::GetDC(window_);
    HGDIOBJ previous = ::SelectObject(dc, font_.Handle());
    RECT rect{0, 0, 0, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
                DT_CALCRECT | DT_NOPREFIX | DT_LEFT | DT_EXPANDTABS);
    ::SelectObject(dc, previous);
    ::ReleaseDC(window_, dc);
    ::AdjustWindowRectEx(&rect, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    ::SetWindowPos(window_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

class Win32LineList final : public ControlOf<ui::LineList> {
 public:
  explicit Win32LineList(ui::Form& form) {
    Create(form, WC_EDITW,
           ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_NOHIDESEL | ES_WANTRETURN | WS_HSCROLL | WS_VSCROLL |
               WS_TABSTOP,
           WS_EX_CLIENTEDGE);
    part_.background.Set(0xFF000005u);
    // No length limit (the default is 32K characters).
    ::SendMessageW(window_, EM_SETLIMITTEXT, 0, 0);
  }
  void SetText(const std::string& text) override { ::SetWindowTextW(window_, Wide(text).c_str()); }
  std::string Text() const override { return WindowText(window_); }
  void SetReadOnly(bool on) override { ::SendMessageW(window_, EM_SETREADONLY, on ? TRUE : FALSE, 0); }
  void SetScrollBars(bool horizontal, bool vertical) override {
    ::ShowScrollBar(window_, SB_HORZ, horizontal ? TRUE : FALSE);
    ::ShowScrollBar(window_, SB_VERT, vertical ? TRUE : FALSE);
  }
  void AddLineOnTop(const std::string& line) override {
    const std::wstring inserted = Wide(line) + L"\r\n";
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(window_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    ::SendMessageW(window_, EM_SETSEL, 0, 0);
    ::SendMessageW(window_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(inserted.c_str()));
    // The user's selection stays on its text.
    const auto shift = static_cast<DWORD>(inserted.size());
    ::SendMessageW(window_, EM_SETSEL, start + shift, static_cast<LPARAM>(end + shift));
    ::SendMessageW(window_, WM_VSCROLL, SB_TOP, 0);
    ::SendMessageW(window_, WM_HSCROLL, SB_LEFT, 0);
  }
  void Clear() override { ::SetWindowTextW(window_, L""); }

 private:
  // Tab moves the focus on and Esc presses nothing: both go to the dialog
  // manager instead of the edit control (which in a dialog would close the
  // window on Esc).
  bool OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
    if (message != WM_GETDLGCODE) return false;
    result = ::DefSubclassProc(window, message, wparam, lparam);
    const auto* key = reinterpret_cast<const MSG*>(lparam);
    if (key != nullptr && key->message == WM_KEYDOWN && (key->wParam == VK_TAB || key->wParam == VK_ESCAPE)) {
      result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
    return true;
  }
};

class Win32StatusBar final : public ControlOf<ui::StatusBar> {
 public:
  explicit Win32StatusBar(ui::Form& form) {
    Create(form, STATUSCLASSNAMEW, SBARS_SIZEGRIP | CCS_BOTTOM, 0);
    // One area across the whole width (its right edge -1: the bar's end),
    // which is what the simple mode shows too; its text can be read back.
    int right_edges[] = {-1};
    ::SendMessageW(window_, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(right_edges));
    ::SendMessageW(window_, SB_SIMPLE, FALSE, 0);
  }
  HWND FocusWindow() const override { return nullptr; }
  void SetSunken(bool) override {}
  void SetColour(std::uint32_t colour) override {
    part_.background.Set(colour);
    ::SendMessageW(window_, SB_SETBKCOLOR, 0, static_cast<LPARAM>(ColourRef(colour)));
  }
  void SetSizeGrip(bool on) override { SetStyleBits(window_, GWL_STYLE, SBARS_SIZEGRIP, on); }
  void SetText(const std::string& text) override {
    ::SendMessageW(window_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  }
  std::string Text() const override {
    const auto length = LOWORD(::SendMessageW(window_, SB_GETTEXTLENGTHW, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(window_, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return Utf8(text);
  }

 private:
  void ApplyFont(HFONT font) override {
    NativeControl::ApplyFont(font);
    // The bar's height follows its font.
    ::SendMessageW(window_, WM_SIZE, 0, 0);
  }
};

}  // namespace

// --- Accessors -----------------------------------------------------------------

HWND WindowOf(const ui::Form& form) { return static_cast<const Win32Form&>(form).Window(); }
HWND WindowOf(const ui::Control& control) { return dynamic_cast<const NativeControl&>(control).Window(); }
HWND FocusWindowOf(const ui::Control& control) { return dynamic_cast<const NativeControl&>(control).FocusWindow(); }
HFONT FontOf(const ui::Control& control) { return dynamic_cast<const NativeControl&>(control).FontHandle(); }
HWND CaptionOf(const ui::CaptionedEdit& box) { return static_cast<const Win32CaptionedEdit&>(box).Caption(); }
HWND EditOf(const ui::CaptionedEdit& box) { return static_cast<const Win32CaptionedEdit&>(box).Edit(); }
HWND BrowseButtonOf(const ui::CaptionedEdit& box) { return static_cast<const Win32CaptionedEdit&>(box).Browse(); }

}  // namespace replivo::ui::win32

namespace replivo::ui {

std::unique_ptr<Form> MakeForm() { return std::make_unique<win32::Win32Form>(); }
std::unique_ptr<Button> MakeButton(Form& form) { return std::make_unique<win32::Win32Button>(form); }
std::unique_ptr<ProgressBar> MakeProgressBar(Form& form) { return std::make_unique<win32::Win32ProgressBar>(form); }
std::unique_ptr<CaptionedEdit> MakeCaptionedEdit(Form& form) {
  return std::make_unique<win32::Win32CaptionedEdit>(form);
}
std::unique_ptr<Label> MakeLabel(Form& form) { return std::make_unique<win32::Win32Label>(form); }
std::unique_ptr<LineList> MakeLineList(Form& form) { return std::make_unique<win32::Win32LineList>(form); }
std::unique_ptr<StatusBar> MakeStatusBar(Form& form) { return std::make_unique<win32::Win32StatusBar>(form); }

}  // namespace replivo::ui
