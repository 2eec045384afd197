// THIProgressBar: a horizontal bar with a smooth fill over the range 0 to
// 100, at 0 when created.
//
// doPosition sets the position to the event value as integer (empty gives
// 0); a value outside the range shows as the nearer end. The bar repaints at
// once on the window thread; from another thread the newest position wins
// and the window repaints it on its next turn (positions in between may be
// skipped, never shown out of order).
#pragma once

#include <cstdint>

#include "platform/elements/control.h"
#include "platform/links/data.h"

namespace replivo {

class THIProgressBar final : public THIControl {
 public:
  explicit THIProgressBar(THIMainForm& form);
  ~THIProgressBar() override;

  // Settings. SetColor gives the background (the groove); this the fill's colour.
  void SetBarColor(std::uint32_t colour);
  void SetSmooth(bool on);
  void SetRange(int min, int max);  // 0 and 100 unless set

  // Position input: any thread.
  void doPosition(TData& data, std::uint16_t index);

  // The position shown (window thread).
  int Position() const;

  ui::ProgressBar& Bar() const;

 private:
  void Apply(int position);
  int min_ = 0;
  int max_ = 100;
};

}  // namespace replivo
