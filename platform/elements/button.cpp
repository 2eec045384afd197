#include "platform/elements/button.h"

#include <QPushButton>

#include "platform/elements/main_form.h"
#include "platform/ui/control_look.h"
#include "platform/ui/text_conversion.h"

namespace replivo {

THIButton::THIButton(THIMainForm& form) : THIControl(form, new QPushButton(form.Window())) {
  QPushButton* button = Button();
  // Bound to no key of the window: Enter and Esc press no button.
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

THIButton::~THIButton() = default;

QPushButton* THIButton::Button() const { return static_cast<QPushButton*>(Widget()); }

void THIButton::SetCaption(const std::string& caption) { Button()->setText(ui::ToQt(caption)); }

void THIButton::SetColor(std::uint32_t colour) { ui::SetColour(Button(), QPalette::Button, colour); }

void THIButton::Click() {
  TData data = Data;
  Fire(onClick, data);
}

}  // namespace replivo
