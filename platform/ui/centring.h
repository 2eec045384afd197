// Where a window of a given outer size stands when it is centred on a screen.
#pragma once

#include "platform/ui/geometry.h"

namespace replivo::ui {

// The outer top-left corner: the screen's origin plus half the difference of
// the sizes, the division truncating toward zero, so a window larger than the
// screen gets a negative offset.
constexpr Point CentredOrigin(const Rect& screen, const Size& outer) {
  return Point{screen.x + (screen.width - outer.width) / 2, screen.y + (screen.height - outer.height) / 2};
}

// The primary screen's full geometry, taskbars and panels included; an empty
// rectangle without a screen. Window thread.
Rect PrimaryScreenGeometry();

}  // namespace replivo::ui
