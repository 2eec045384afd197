// The Win32 backend's forms and controls (platform/ui/form.h, controls.h):
// each holds its child windows of its form's window. The form
// (form_window_win32.cpp) and each control kind (button_win32.cpp,
// captioned_edit_win32.cpp, label_win32.cpp, line_list_win32.cpp,
// progress_bar_win32.cpp, status_bar_win32.cpp, over control_of_win32.h)
// live in files of their own; this header holds what they share.
//
// The accessors at the end lead from an interface object to its windows,
// for this backend's own code and for the window tests that look at the
// windows themselves.
//
// Window thread only.
#pragma once

#include <memory>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/win32/look_win32.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui::win32 {

class Win32Form;

// What every control of this backend has: its outermost window, a child of
// the form's window, which it destroys with itself unless the form's window
// took it along first; its font; the part (colours) of that window.
class NativeControl : protected MessageTarget {
 public:
  ~NativeControl() override;

  NativeControl(const NativeControl&) = delete;
  NativeControl& operator=(const NativeControl&) = delete;

  HWND Window() const { return window_; }
  // The window that takes the keyboard focus for the control; nullptr for a
  // control that never takes it.
  virtual HWND FocusWindow() const { return window_; }
  HFONT FontHandle() const { return font_.Handle(); }

 protected:
  NativeControl() = default;
  // Makes the outermost window: a hidden child of `form`'s window with the
  // next control id, in the scheme font, black.
  HWND Create(ui::Form& form, const wchar_t* window_class, DWORD style, DWORD ex_style);
  // Sends the font to the control's windows (the outermost by default).
  virtual void ApplyFont(HFONT font);
  void OnGone(HWND window) override;
  bool OnMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }

  HWND window_ = nullptr;
  bool alive_ = false;
  Part part_;
  Font font_;
  HWND tooltip_ = nullptr;
};

// The form's window and the control's outermost and focus windows.
HWND WindowOf(const ui::Form& form);
HWND WindowOf(const ui::Control& control);
HWND FocusWindowOf(const ui::Control& control);
// The control's font; the part whose colours its (outermost) window shows.
HFONT FontOf(const ui::Control& control);

// The parts of a captioned edit box.
HWND CaptionOf(const ui::CaptionedEdit& box);
HWND EditOf(const ui::CaptionedEdit& box);
HWND BrowseButtonOf(const ui::CaptionedEdit& box);

}  // namespace replivo::ui::win32
