#include "platform/elements/label.h"

#include <QFontMetrics>
#include <QLabel>

#include "platform/elements/main_form.h"
#include "platform/ui/text_conversion.h"

namespace replivo {
namespace {

std::string WithWindowsBreaks(const QString& text) {
  QString copy = text;
  copy.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return ui::FromQt(copy);
}

}  // namespace

THILabel::THILabel(THIMainForm& form) : THIControl(form, new QLabel(form.Window())) {
  QLabel* label = Label();
  // Plain text: an ampersand is shown as itself, a '<' never starts markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  label->setFocusPolicy(Qt::NoFocus);
  label->setMargin(0);
  label->setIndent(0);
  label->setAutoFillBackground(true);
}

THILabel::~THILabel() = default;

QLabel* THILabel::Label() const { return static_cast<QLabel*>(Widget()); }

void THILabel::SetCaption(const std::string& text) { Apply(text); }

void THILabel::SetAutoSize(bool on) {
  auto_size_ = on;
  if (on) Apply(Text());
}

void THILabel::SetWordWrap(bool on) { Label()->setWordWrap(on); }

void THILabel::Init() {
  THIControl::Init();
  if (auto_size_) Apply(Text());
}

void THILabel::doText(TData& data, std::uint16_t) {
  Run([this, text = ToText(data)] { Apply(text); }, ui::ControlChannel::Kind::kLatest);
}

std::string THILabel::Text() const { return WithWindowsBreaks(Label()->text()); }

void THILabel::Apply(const std::string& text) {
  QLabel* label = Label();
  label->setText(ui::DisplayText(text));
  if (auto_size_) {
    // As wide and as high as the text's lines, no more.
    const QSize text_size = label->fontMetrics().size(0, label->text());
    label->resize(text_size.grownBy(label->contentsMargins()));
  }
}

}  // namespace replivo
