/*
 * Text events pass through Run to Apply, which writes the text and fires onChange. A direct
 * SetText writes it without firing.
 */
#include "platform/elements/status_bar.h"

#include "platform/elements/main_form.h"

namespace replivo {

THIStatusBar::THIStatusBar(THIMainForm& form) : THIControl(form, ui::MakeStatusBar(*form.Window())) {}

THIStatusBar::~THIStatusBar() = default;

ui::StatusBar& THIStatusBar::Bar() const { return static_cast<ui::StatusBar&>(Control()); }

void THIStatusBar::SetSizeGrip(bool on) { Bar().SetSizeGrip(on); }

void THIStatusBar::SetText(const std::string& text) { Bar().SetText(text); }

void THIStatusBar::Init() {
  THIControl::Init();
  Form().AttachStatusBar(*this);
}

void THIStatusBar::doText(TData& data, std::uint16_t) {
  // Only the newest text matters, hence kLatest. A text replaced before its turn fires no onChange
  // either, as the firing is part of Apply.
  Run([this, text = ToText(data)] { Apply(text); }, ui::ControlChannel::Kind::kLatest);
}

std::string THIStatusBar::Text() const { return Bar().Text(); }

void THIStatusBar::Apply(const std::string& text) {
  SetText(text);
  FireEmpty(onChange);
}

}  // namespace replivo
