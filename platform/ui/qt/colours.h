// The scheme's colour values (platform/ui/colour.h) as Qt colours.
//
// System colours become roles of the Qt palette, so they follow the desktop's
// theme as the Win32 ones follow the system's:
//   COLOR_BTNFACE (15)    -> QPalette::Button   (faces of buttons and forms)
//   COLOR_WINDOW (5)      -> QPalette::Base     (background of edits and lists)
//   COLOR_BTNSHADOW (16)  -> QPalette::Dark     (the shadow edge; Mid sits
//                                                half-way to the face and is
//                                                too pale for a bar's fill)
//   COLOR_WINDOWTEXT (8)  -> QPalette::Text, COLOR_BTNTEXT (18) -> ButtonText,
//   COLOR_HIGHLIGHT (13)  -> Highlight, and so on (see the table in
//   colours.cpp); an index with no counterpart reads as QPalette::Window.
#pragma once

#include <cstdint>

#include <QColor>
#include <QPalette>

#include "platform/ui/colour.h"

namespace replivo::ui::qt {

// The palette role standing for the system colour of `index`.
QPalette::ColorRole SystemColourRole(int index);

// The colour a value stands for; system colours are taken from `palette`
// (its active group).
QColor DecodeColour(std::uint32_t value, const QPalette& palette);
// The same against the application's palette.
QColor DecodeColour(std::uint32_t value);

}  // namespace replivo::ui::qt
