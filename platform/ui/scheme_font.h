// The font of the window and of every control: "MS Sans Serif", 8 points,
// black, regular. Its height is set in pixels, as the character height
// (8 * dpi + 36) / 72 with the division truncating: 11 pixels at 96 dpi, 13
// at 120, 16 at 144. Where "MS Sans Serif" is not installed the family falls
// back to the system's general sans font, at the same pixel height.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace replivo::ui {

// The character height in pixels of a font of `points` at `dpi`.
constexpr int FontPixelHeight(int points, int dpi) { return (points * dpi + 36) / 72; }

// The primary screen's logical vertical dots per inch, rounded; 96 without a
// screen.
int PrimaryScreenDpi();

// `family` (or the system's sans font where it is not installed) at
// `points`, with the pixel height FontPixelHeight gives at `dpi`, regular.
QFont FontFor(const QString& family, int points, int dpi);

// The font at `dpi`.
QFont SchemeFont(int dpi);
// The font at the primary screen's dpi.
QFont SchemeFont();

// Gives `widget` its own `font` (not taken from the parent) and text in
// `colour` (black unless given).
void ApplyFont(QWidget* widget, const QFont& font, const QColor& colour = QColor(0, 0, 0));

}  // namespace replivo::ui
