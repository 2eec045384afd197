#include "platform/elements/status_bar.h"

#include <QLabel>
#include <QStatusBar>

#include "platform/elements/main_form.h"
#include "platform/ui/text_conversion.h"

namespace replivo {

THIStatusBar::THIStatusBar(THIMainForm& form) : THIControl(form, new QStatusBar(form.Window())), area_(new QLabel()) {
  QStatusBar* bar = Bar();
  bar->setSizeGripEnabled(true);
  bar->setFocusPolicy(Qt::NoFocus);
  area_->setTextFormat(Qt::PlainText);
  area_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // One area across the whole width.
  bar->addWidget(area_, 1);
}

THIStatusBar::~THIStatusBar() = default;

QStatusBar* THIStatusBar::Bar() const { return static_cast<QStatusBar*>(Widget()); }

void THIStatusBar::SetSizeGrip(bool on) { Bar()->setSizeGripEnabled(on); }

void THIStatusBar::SetText(const std::string& text) { area_->setText(ui::DisplayText(text)); }

void THIStatusBar::Init() {
  THIControl::Init();
  Form().AttachStatusBar(Bar());
}

void THIStatusBar::doText(TData& data, std::uint16_t) {
  Run([this, text = ToText(data)] { Apply(text); }, ui::ControlChannel::Kind::kLatest);
}

std::string THIStatusBar::Text() const {
  QString text = area_->text();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return ui::FromQt(text);
}

void THIStatusBar::Apply(const std::string& text) {
  SetText(text);
  FireEmpty(onChange);
}

}  // namespace replivo
