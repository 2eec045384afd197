/*
 * Shows progress in a system progress bar, with the bar window itself holding range, position and
 * colours. The constructor creates the window first, then sets 0 to 100 and position 0; the
 * setters turn into messages to it, and Position reads the value back from it.
 */
#include "platform/ui/win32/control_of_win32.h"

#include <memory>

#include <uxtheme.h>

namespace replivo::ui::win32 {
namespace {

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
  // Switches the visual style off here too, so that the bar colour shows even when SetColour was
  // not called before.
  void SetBarColour(std::uint32_t colour) override {
    ::SetWindowTheme(window_, L"", L"");
    ::SendMessageW(window_, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(ColourRef(colour)));
  }
  void SetSmooth(bool on) override { SetStyleBits(window_, GWL_STYLE, PBS_SMOOTH, on); }
  void SetRange(int min, int max) override { ::SendMessageW(window_, PBM_SETRANGE32, min, max); }
  // Repaints at once, so progress shows even while the thread handles no messages.
  void SetPosition(int position) override {
    ::SendMessageW(window_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    ::UpdateWindow(window_);
  }
  int Position() const override { return static_cast<int>(::SendMessageW(window_, PBM_GETPOS, 0, 0)); }
};

}  // namespace
}  // namespace replivo::ui::win32

namespace replivo::ui {

std::unique_ptr<ProgressBar> MakeProgressBar(Form& form) { return std::make_unique<win32::Win32ProgressBar>(form); }

}  // namespace replivo::ui
