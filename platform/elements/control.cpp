#include "platform/elements/control.h"

#include <utility>

#include <QFont>
#include <QFrame>

#include "platform/elements/main_form.h"
#include "platform/ui/colours.h"
#include "platform/ui/control_look.h"
#include "platform/ui/scheme_font.h"
#include "platform/ui/text_conversion.h"

namespace replivo {

THIControl::THIControl(THIMainForm& form, QWidget* widget)
    : form_(form), form_alive_(form.self_), widget_(widget), tab_order_(static_cast<int>(form.controls_.size())) {
  if (widget_->parentWidget() != form_.Window()) widget_->setParent(form_.Window());
  widget_->setToolTip(QString());
  ui::ApplyFont(widget_, ui::SchemeFont());
  form_.AddControl(this);
}

THIControl::~THIControl() {
  if (!form_alive_.expired()) form_.RemoveControl(this);
  // Already gone with the form's window when the form went first.
  delete widget_.data();
}

void THIControl::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, width, height);
}

void THIControl::SetColor(std::uint32_t colour) { ui::SetColour(widget_, QPalette::Window, colour); }

void THIControl::SetFont(const std::string& family, int points, std::uint32_t colour) {
  font_colour_ = ui::DecodeColour(colour);
  ApplyFont(ui::FontFor(ui::ToQt(family), points, ui::PrimaryScreenDpi()), font_colour_);
}

void THIControl::SetFont(const QFont& font) { ApplyFont(font, font_colour_); }

void THIControl::ApplyFont(const QFont& font, const QColor& colour) { ui::ApplyFont(widget_, font, colour); }

void THIControl::SetCtl3D(bool on) {
  if (auto* frame = qobject_cast<QFrame*>(widget_.data())) ui::SetSunken(frame, on);
}

void THIControl::SetTabOrder(int order) { tab_order_ = order; }

void THIControl::SetHint(const std::string& text) { widget_->setToolTip(ui::ToQt(text)); }

void THIControl::Init() { widget_->show(); }

void THIControl::Run(ui::ControlChannel::Change change, ui::ControlChannel::Kind kind) {
  channel_.Run(
      [this, change = std::move(change)] {
        if (widget_) change();
      },
      kind);
}

}  // namespace replivo
