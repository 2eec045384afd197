/*
 * Shows text in a system static control; colours, font, bounds and hint come from ControlOf. A
 * label never takes the focus, so a form's tab chain passes over it.
 */
#include "platform/ui/win32/control_of_win32.h"

#include <memory>
#include <string>

#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

class Win32Label final : public ControlOf<ui::Label> {
 public:
  explicit Win32Label(ui::Form& form) { Create(form, WC_STATICW, SS_LEFT | SS_NOPREFIX, 0); }
  HWND FocusWindow() const override { return nullptr; }
  void SetText(const std::string& text) override { ::SetWindowTextW(window_, Wide(text).c_str()); }
  std::string Text() const override { return WindowText(window_); }
  void SetWordWrap(bool on) override {
    // The alignment is a value within SS_TYPEMASK, not a single flag, and SS_LEFT is zero, so the
    // old value has to be masked out before the new one goes in.
    const LONG_PTR style = ::GetWindowLongPtrW(window_, GWL_STYLE);
    ::SetWindowLongPtrW(window_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) |
                                                (on ? SS_LEFT : SS_LEFTNOWORDWRAP));
    ::InvalidateRect(window_, nullptr, TRUE);
  }
  void FitToText() override {
    const std::wstring text = WideWindowText(window_);
    HDC dc = ::GetDC(window_);
    // A fresh DC carries the system font, so the label's own is selected for measuring and the
    // previous one put back before release.
    HGDIOBJ previous = ::SelectObject(dc, font_.Handle());
    // Without DT_WORDBREAK only the text's own line breaks count, even when word wrap is on. The
    // styles then add any border, such as the sunken edge.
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

}  // namespace
}  // namespace replivo::ui::win32

namespace replivo::ui {

std::unique_ptr<Label> MakeLabel(Form& form) { return std::make_unique<win32::Win32Label>(form); }

}  // namespace replivo::ui
