/*
 * Turns a native button's press into the onClick event by way of Click.
 */
#include "platform/elements/button.h"

#include "platform/elements/main_form.h"

namespace replivo {

THIButton::THIButton(THIMainForm& form) : THIControl(form, ui::MakeButton(*form.Window())) {
  Button().on_click = [this] { Click(); };
}

THIButton::~THIButton() = default;

ui::Button& THIButton::Button() const { return static_cast<ui::Button&>(Control()); }

void THIButton::SetCaption(const std::string& caption) { Button().SetCaption(caption); }

void THIButton::Click() {
  // Targets get a copy, so whatever they do to it leaves Data unchanged.
  TData data = Data;
  Fire(onClick, data);
}

}  // namespace replivo
