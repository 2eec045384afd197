/*
 * A position event is read as an integer, limited to the range and handed to Run, whose closure
 * sets the native bar through Apply.
 */
#include "platform/elements/progress_bar.h"

#include <algorithm>

#include "platform/elements/main_form.h"

namespace replivo {

THIProgressBar::THIProgressBar(THIMainForm& form) : THIControl(form, ui::MakeProgressBar(*form.Window())) {}

THIProgressBar::~THIProgressBar() = default;

ui::ProgressBar& THIProgressBar::Bar() const { return static_cast<ui::ProgressBar&>(Control()); }

void THIProgressBar::SetBarColor(std::uint32_t colour) { Bar().SetBarColour(colour); }

void THIProgressBar::SetSmooth(bool on) { Bar().SetSmooth(on); }

void THIProgressBar::SetRange(int min, int max) {
  // Ends given in reverse are swapped, so SetRange(100, 0) stores 0 and 100. std::clamp in
  // doPosition needs min_ to be no greater than max_.
  min_ = std::min(min, max);
  max_ = std::max(min, max);
  Bar().SetRange(min_, max_);
}

int THIProgressBar::Position() const { return Bar().Position(); }

void THIProgressBar::doPosition(TData& data, std::uint16_t) {
  // The bar shows a value outside the range as the nearer end.
  const int position = std::clamp(static_cast<int>(ToInteger(data)), min_, max_);
  Run([this, position] { Apply(position); }, ui::ControlChannel::Kind::kLatest);
}

void THIProgressBar::Apply(int position) { Bar().SetPosition(position); }

}  // namespace replivo
