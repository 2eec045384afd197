#include "platform/elements/progress_bar.h"

#include <algorithm>

#include <QProgressBar>

#include "platform/elements/main_form.h"
#include "platform/ui/control_look.h"

namespace replivo {

THIProgressBar::THIProgressBar(THIMainForm& form) : THIControl(form, new QProgressBar(form.Window())) {
  QProgressBar* bar = Bar();
  bar->setOrientation(Qt::Horizontal);
  bar->setTextVisible(false);
  bar->setFocusPolicy(Qt::NoFocus);
  bar->setRange(min_, max_);
  bar->setValue(min_);
}

THIProgressBar::~THIProgressBar() = default;

QProgressBar* THIProgressBar::Bar() const { return static_cast<QProgressBar*>(Widget()); }

void THIProgressBar::SetColor(std::uint32_t colour) {
  // The groove is drawn in Base by some styles and in Window by others.
  ui::SetColour(Bar(), QPalette::Window, colour);
  ui::SetColour(Bar(), QPalette::Base, colour);
}

void THIProgressBar::SetBarColor(std::uint32_t colour) { ui::SetColour(Bar(), QPalette::Highlight, colour); }

void THIProgressBar::SetSmooth(bool) {
  // Qt's bars fill continuously in every style this program meets; the
  // blocky fill of the classic Windows bar has no counterpart to switch.
}

void THIProgressBar::SetRange(int min, int max) {
  min_ = std::min(min, max);
  max_ = std::max(min, max);
  Bar()->setRange(min_, max_);
}

int THIProgressBar::Position() const { return Bar()->value(); }

void THIProgressBar::doPosition(TData& data, std::uint16_t) {
  // Qt ignores a value outside the range; the bar shows the nearer end.
  const int position = std::clamp(static_cast<int>(ToInteger(data)), min_, max_);
  Run([this, position] { Apply(position); }, ui::ControlChannel::Kind::kLatest);
}

void THIProgressBar::Apply(int position) {
  QProgressBar* bar = Bar();
  bar->setValue(position);
  bar->repaint();
}

}  // namespace replivo
