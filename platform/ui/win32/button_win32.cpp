/*
 * Implements the push button as a native BUTTON window whose click notification is passed on to
 * on_click.
 */
#include "platform/ui/win32/control_of_win32.h"

#include <memory>
#include <string>

#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

class Win32Button final : public ControlOf<ui::Button> {
 public:
  explicit Win32Button(ui::Form& form) {
    Create(form, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0);
    part_.on_command = [this](WORD code) {
      // An empty on_click is skipped, since calling an empty std::function throws.
      if (code == BN_CLICKED && on_click) on_click();
    };
  }
  void SetCaption(const std::string& caption) override { ::SetWindowTextW(window_, Wide(caption).c_str()); }
  // Ignored: the push button keeps its native edge.
  void SetSunken(bool) override {}
};

}  // namespace
}  // namespace replivo::ui::win32

namespace replivo::ui {

std::unique_ptr<Button> MakeButton(Form& form) { return std::make_unique<win32::Win32Button>(form); }

}  // namespace replivo::ui
