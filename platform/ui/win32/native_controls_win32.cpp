/*
 * Creates a control's outermost window with its object attached and takes it down again. OnGone
 * clears alive_ when that window goes first, so the destructor destroys it only while it still
 * exists.
 */
#include "platform/ui/win32/native_controls_win32.h"

#include "platform/ui/font.h"
#include "platform/ui/win32/control_of_win32.h"

namespace replivo::ui::win32 {

int NextControlId() {
  static int next = 1000;
  return next++;
}

NativeControl::~NativeControl() {
  // No flag follows the tooltip's life, so the system is asked whether it still exists.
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
  // Comes last because the callback sends the font to window_, which must exist by then.
  font_.Set(kSchemeFontFamily, kSchemeFontPoints, [this](HFONT font) { ApplyFont(font); });
  return window_;
}

void NativeControl::ApplyFont(HFONT font) {
  if (window_ != nullptr) ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void NativeControl::OnGone(HWND window) {
  if (window == window_) alive_ = false;
}

// The casts are to references, so a control not built on NativeControl throws std::bad_cast.
HWND WindowOf(const ui::Control& control) { return dynamic_cast<const NativeControl&>(control).Window(); }
HWND FocusWindowOf(const ui::Control& control) { return dynamic_cast<const NativeControl&>(control).FocusWindow(); }
HFONT FontOf(const ui::Control& control) { return dynamic_cast<const NativeControl&>(control).FontHandle(); }

}  // namespace replivo::ui::win32
