/*
 * Shows a text in a native label; caption, input and resizing all go through Apply, which sets the
 * text before fitting the size to it.
 */
#include "platform/elements/label.h"

#include "platform/elements/main_form.h"

namespace replivo {

THILabel::THILabel(THIMainForm& form) : THIControl(form, ui::MakeLabel(*form.Window())) {}

THILabel::~THILabel() = default;

ui::Label& THILabel::Label() const { return static_cast<ui::Label&>(Control()); }

void THILabel::SetCaption(const std::string& text) { Apply(text); }

void THILabel::SetAutoSize(bool on) {
  auto_size_ = on;
  // Switching off refits nothing, so the last size stays.
  if (on) Apply(Text());
}

void THILabel::SetWordWrap(bool on) { Label().SetWordWrap(on); }

void THILabel::Init() {
  THIControl::Init();
  if (auto_size_) Apply(Text());
}

void THILabel::doText(TData& data, std::uint16_t) {
  // Converted now, because the change may run after data is gone.
  Run([this, text = ToText(data)] { Apply(text); }, ui::ControlChannel::Kind::kLatest);
}

std::string THILabel::Text() const { return Label().Text(); }

void THILabel::Apply(const std::string& text) {
  Label().SetText(text);
  if (auto_size_) Label().FitToText();
}

}  // namespace replivo
