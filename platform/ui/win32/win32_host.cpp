/*
 * Measures text with GDI and lets long work on the window thread handle waiting messages.
 * MeasureIn stores a font description under the mutex, and CreateMeasurer copies it and builds a
 * measurer around the copy. Each measurer makes its own GDI font, so measurers on different
 * threads share no GDI object that they would have to free.
 */
#include "platform/ui/win32/win32_host.h"

#include <string>

#include "platform/ui/win32/loop_win32.h"
#include "platform/ui/win32/text_win32.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui::win32 {
namespace {

class DeviceContextMeasurer final : public host::TextMeasurer {
 public:
  explicit DeviceContextMeasurer(const std::optional<LOGFONTW>& font) : dc_(::CreateCompatibleDC(nullptr)) {
    if (dc_ == nullptr) return;
    if (font) own_font_ = ::CreateFontIndirectW(&*font);
    // A font that could not be made falls back to the default GUI font. The font selected before
    // is kept for the destructor to put back.
    previous_font_ = ::SelectObject(dc_, own_font_ != nullptr ? own_font_ : ::GetStockObject(DEFAULT_GUI_FONT));
  }
  ~DeviceContextMeasurer() override {
    if (dc_ == nullptr) return;
    ::SelectObject(dc_, previous_font_);
    ::DeleteDC(dc_);
    // Deleted last, because GDI does not delete a font while a device context has it selected.
    if (own_font_ != nullptr) ::DeleteObject(own_font_);
  }
  DeviceContextMeasurer(const DeviceContextMeasurer&) = delete;
  DeviceContextMeasurer& operator=(const DeviceContextMeasurer&) = delete;

  bool Usable() const { return dc_ != nullptr; }

  int Width(std::string_view text) override {
    const std::wstring wide = Wide(text);
    SIZE size{};
    if (wide.empty() || !::GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(wide.size()), &size)) return 0;
    return size.cx;
  }

 private:
  HDC dc_;
  HFONT own_font_ = nullptr;
  HGDIOBJ previous_font_ = nullptr;
};

}  // namespace

Win32Host::Win32Host() : window_thread_(std::this_thread::get_id()) {}

void Win32Host::ProcessPendingMessages() {
  if (std::this_thread::get_id() != window_thread_) return;
  HandlePendingMessages();
}

std::unique_ptr<host::TextMeasurer> Win32Host::CreateMeasurer() {
  std::optional<LOGFONTW> font;
  {
    // The lock covers only the copy, so GDI work never holds up MeasureIn.
    const std::lock_guard<std::mutex> lock(mutex_);
    font = font_;
  }
  auto measurer = std::make_unique<DeviceContextMeasurer>(font);
  // On nullptr, PathWidth in presenter/replivo.cpp gives each path the whole width, with nothing
  // taken off for the prefix.
  if (!measurer->Usable()) return nullptr;
  return measurer;
}

void Win32Host::MeasureIn(const std::optional<LOGFONTW>& font) {
  const std::lock_guard<std::mutex> lock(mutex_);
  font_ = font;
}

}  // namespace replivo::ui::win32
