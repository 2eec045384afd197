/*
 * Applies a colour to one palette role, or an edge to a frame.
 */
#include "platform/ui/qt/control_look.h"

#include <QFrame>
#include <QWidget>

#include "platform/ui/qt/colours.h"

namespace replivo::ui::qt {

void SetColour(QWidget* widget, QPalette::ColorRole role, std::uint32_t value) {
  QPalette palette = widget->palette();
  // A system colour is resolved here, once, so later palette changes need another call.
  palette.setColor(role, DecodeColour(value));
  widget->setPalette(palette);
  if (role == QPalette::Window) widget->setAutoFillBackground(true);
}

void SetSunken(QFrame* frame, bool on) {
  frame->setFrameStyle(on ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

}  // namespace replivo::ui::qt
