/*
 * Reports the primary screen's whole geometry, not just its available area, or an all-zero Rect
 * without a screen.
 */
#include "platform/ui/centring.h"

#include <QGuiApplication>
#include <QScreen>

namespace replivo::ui {

Rect PrimaryScreenGeometry() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return Rect{};
  const QRect geometry = screen->geometry();
  return Rect{geometry.x(), geometry.y(), geometry.width(), geometry.height()};
}

}  // namespace replivo::ui
