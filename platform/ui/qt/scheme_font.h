// Fonts by the scheme's numbers (platform/ui/font.h) as Qt fonts: the
// family at the pixel height of its points at the screen's dpi, regular.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/ui/font.h"

class QWidget;

namespace replivo::ui::qt {

// `family` (or the system's sans font where it is not installed) at
// `points`, with the pixel height FontPixelHeight gives at `dpi`, regular.
QFont FontFor(const QString& family, int points, int dpi);

// The scheme font at `dpi`.
QFont SchemeFont(int dpi);
// The font at the primary screen's dpi.
QFont SchemeFont();

// Gives `widget` its own `font` (not taken from the parent) and text in
// `colour` (black unless given).
void ApplyFont(QWidget* widget, const QFont& font, const QColor& colour = QColor(0, 0, 0));

}  // namespace replivo::ui::qt
