/*
 * Reads the primary screen's full rectangle from Qt, or a null one without a screen.
 */
#include "platform/ui/centring.h"

#include <QGuiApplication>
#include <QScreen>

namespace replivo::ui {

QRect PrimaryScreenGeometry() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

}  // namespace replivo::ui
