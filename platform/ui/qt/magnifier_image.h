// The 16 x 16 magnifying glass of the browse buttons, drawn by our own code.
#pragma once

#include <QPixmap>

namespace replivo::ui::qt {

// A round lens with a light glass and a dark rim, and a handle toward the
// bottom right, on a transparent ground.
QPixmap MagnifierImage();

}  // namespace replivo::ui::qt
