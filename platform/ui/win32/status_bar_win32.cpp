#include "platform/ui/win32/control_of_win32.h"

#include <memory>
#include <string>

#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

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
}  // namespace replivo::ui::win32

namespace replivo::ui {

std::unique_ptr<StatusBar> MakeStatusBar(Form& form) { return std::make_unique<win32::Win32StatusBar>(form); }

}  // namespace replivo::ui
