#include "platform/ui/centring.h"
#include "platform/ui/font.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui {

// The primary screen's full size, not its work area.
Rect PrimaryScreenGeometry() {
  return Rect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

int PrimaryScreenDpi() {
  HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return 96;
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace replivo::ui
