/*
 * Runs a top-level window through a subclass: the setters change the window or the state kept
 * beside it, and OnMessage() answers what the system and the child controls send. Sizing takes one
 * path: the requested outer size is stored, and Fit() turns it into a real window size with the
 * bottom bar's height added, so it runs again when the size or the bar is set and on showing. The
 * window can go before the object does; OnGone() then clears the handle and the destructor has
 * nothing left to destroy.
 */
#include "platform/ui/win32/native_controls_win32.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/win32/image_data.h"
#include "platform/ui/win32/loop_win32.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

// No sizing border and no maximize box, so the user cannot drag the window to another size.
// WS_CLIPCHILDREN keeps the fill in WM_ERASEBKGND off the child controls.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

}  // namespace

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
    // WM_NCDESTROY arrives inside this call, so OnGone() runs while the members are still alive.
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
    // A client rectangle starts at 0,0, so right and bottom are its width and height. The clamp
    // covers a client area lower than the bar.
    return Size{client.right, std::max(0, static_cast<int>(client.bottom) - BarHeight())};
  }

  // The frame is what the system makes of the styles (the window rectangle
  // less the client rectangle), known from creation on.
  void Fit() override {
    RECT window{};
    RECT client{};
    ::GetWindowRect(window_, &window);
    ::GetClientRect(window_, &client);
    // A window of 406 by 429 around a client area of 400 by 400 has a frame of 6 by 29.
    const SIZE frame{(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
    const bool changed = frame.cx != fitted_frame_.cx || frame.cy != fitted_frame_.cy;
    // Stored before the callback runs: a handler that calls SetOuterSize() comes back into Fit(),
    // and an unchanged frame then ends the recursion.
    fitted_frame_ = frame;
    const int width = std::max(static_cast<int>(frame.cx), outer_.width);
    // With an outer height of 200 and a bar of 22 the window becomes 222 high, while OuterSize()
    // still reports 200.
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
    // The handles sent below come from this kept image, since WM_SETICON leaves their ownership
    // with the sender. A null image sends null handles, which takes the window's icon away.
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
      // Controls without a focus window, such as labels, are skipped and leave `previous` as it
      // was: for A, a label and B, A goes on top and B directly behind it.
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
    // The bar is held as a bare handle and may be destroyed before the form, so it is checked at
    // each use.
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
        // Counted as handled, so that DefWindowProcW does not destroy the window.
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
        // A nonzero high word means the window is minimized. Answering the message here keeps
        // DefWindowProcW from giving the focus to the form itself.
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

// The downcast is unchecked: the form must be one that MakeForm() made.
HWND WindowOf(const ui::Form& form) { return static_cast<const Win32Form&>(form).Window(); }

}  // namespace replivo::ui::win32

namespace replivo::ui {

std::unique_ptr<Form> MakeForm() { return std::make_unique<win32::Win32Form>(); }

}  // namespace replivo::ui
