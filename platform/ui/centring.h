// Where a window of a given outer size stands when it is centred on a screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace replivo::ui {

// The outer top-left corner: the screen's origin plus half the difference of
// the sizes, the division truncating toward zero, so a window larger than the
// screen gets a negative offset.
constexpr QPoint CentredOrigin(const QRect& screen, const QSize& outer) {
  return QPoint(screen.x() + (screen.width() - outer.width()) / 2,
                screen.y() + (screen.height() - outer.height()) / 2);
}

// The primary screen's full geometry, taskbars and panels included; an empty
// rectangle without a screen.
QRect PrimaryScreenGeometry();

}  // namespace replivo::ui
