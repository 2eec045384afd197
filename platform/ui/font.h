// Fonts by the scheme's numbers: a family and a size in points. A control's
// font is its own (never taken from its parent). Its height is set in pixels,
// as the character height (points * dpi + 36) / 72 with the division
// truncating: for the scheme's "MS Sans Serif" at 8 points 11 pixels at 96
// dpi, 13 at 120, 16 at 144. Where the family is not installed a backend
// falls back to the system's general sans font, at the same pixel height.
// Every control and form starts in the scheme font, black.
#pragma once

namespace replivo::ui {

inline constexpr const char* kSchemeFontFamily = "MS Sans Serif";
inline constexpr int kSchemeFontPoints = 8;

// The character height in pixels of a font of `points` at `dpi`.
constexpr int FontPixelHeight(int points, int dpi) { return (points * dpi + 36) / 72; }

// The primary screen's logical vertical dots per inch, rounded; 96 without a
// screen. Window thread.
int PrimaryScreenDpi();

}  // namespace replivo::ui
