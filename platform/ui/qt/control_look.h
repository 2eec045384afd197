// Colour and edge settings shared by the window and the controls.
#pragma once

#include <cstdint>

#include <QPalette>

class QFrame;
class QWidget;

namespace replivo::ui::qt {

// Paints `role` of `widget` in the colour `value` stands for (colours.h), in
// every colour group. For QPalette::Window the widget fills its own
// background, so it is not see-through.
void SetColour(QWidget* widget, QPalette::ColorRole role, std::uint32_t value);

// The 3-D look: on gives a sunken edge, off no edge at all.
void SetSunken(QFrame* frame, bool on);

}  // namespace replivo::ui::qt
