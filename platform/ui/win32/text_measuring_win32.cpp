#include "platform/ui/text_measuring.h"

#include <optional>

#include "platform/host/host.h"
#include "platform/ui/win32/native_controls_win32.h"
#include "platform/ui/win32/win32_host.h"

namespace replivo::ui {

// A static control draws its text with DrawTextW in its font, which adds the
// same character extents GetTextExtentPoint32W does (no kerning), so the
// label needs no change of its own.
void MeasureTextsInFontOf(Label* label) {
  // Another host (a test's) measures as it likes.
  auto* host = dynamic_cast<win32::Win32Host*>(&host::Current());
  if (host == nullptr) return;
  std::optional<LOGFONTW> font;
  if (label != nullptr) {
    LOGFONTW description{};
    const HFONT handle = win32::FontOf(*label);
    if (handle == nullptr || ::GetObjectW(handle, sizeof description, &description) == 0) return;
    font = description;
  }
  host->MeasureIn(font);
}

int LineWidth(const Label& label) {
  // A plain static control: no border, no margin of its own.
  RECT client{};
  ::GetClientRect(win32::WindowOf(label), &client);
  return client.right - client.left;
}

}  // namespace replivo::ui
