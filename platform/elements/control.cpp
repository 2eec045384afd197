/*
 * Ties an element to its native control and its form: construction registers it, destruction
 * removes it, and most setters go straight to the native control.
 */
#include "platform/elements/control.h"

#include <utility>

#include "platform/elements/main_form.h"

namespace replivo {

THIControl::THIControl(THIMainForm& form, std::unique_ptr<ui::Control> control)
    : form_(form),
      form_alive_(form.self_),
      control_(std::move(control)),
      tab_order_(static_cast<int>(form.controls_.size())) {
  // Runs after tab_order_ took the list's size, so the first control gets 0, the second 1.
  form_.AddControl(this);
}

THIControl::~THIControl() {
  // Once the form is destroyed form_ dangles, so it is used only while the weak pointer holds.
  if (!form_alive_.expired()) form_.RemoveControl(this);
  control_.reset();
}

void THIControl::SetBounds(int left, int top, int width, int height) { control_->SetBounds(left, top, width, height); }

void THIControl::SetColor(std::uint32_t colour) { control_->SetColour(colour); }

void THIControl::SetFont(const std::string& family, int points, std::uint32_t colour) {
  control_->SetFont(family, points, colour);
}

void THIControl::SetCtl3D(bool on) { control_->SetSunken(on); }

void THIControl::SetTabOrder(int order) { tab_order_ = order; }

void THIControl::SetHint(const std::string& text) { control_->SetHint(text); }

void THIControl::Init() { control_->Show(); }

void THIControl::Run(ui::ControlChannel::Change change, ui::ControlChannel::Kind kind) {
  channel_.Run(
      [this, change = std::move(change)] {
        if (control_->Exists()) change();
      },
      kind);
}

}  // namespace replivo
