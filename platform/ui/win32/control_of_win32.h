// What the Win32 backend's control kinds share over their interfaces
// (platform/ui/controls.h): the calls every control answers the same way,
// on its outermost window, and the ids of the child windows. Each kind
// lives in a file of its own (button_win32.cpp, captioned_edit_win32.cpp
// ...) and derives from ControlOf<its interface>.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/win32/native_controls_win32.h"
#include "platform/ui/win32/text_win32.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui::win32 {

// The id of the next child window; they start above IDOK and IDCANCEL and
// every other id the dialog manager gives a meaning.
int NextControlId();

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

}  // namespace replivo::ui::win32
