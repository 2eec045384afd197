#include "presenter/copy_percent.h"

#include <cmath>

namespace replivo {

std::int32_t CopyPercent(std::int64_t total, std::int64_t copied) {
  const long double exact = static_cast<long double>(copied) / static_cast<long double>(total) * 100.0L;
  // Written out rather than left to the floating-point rounding mode, which
  // a library loaded into the process could have changed.
  const long double below = std::floor(exact);
  const long double fraction = exact - below;
  long double rounded = below;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(below, 2.0L) != 0.0L)) rounded = below + 1.0L;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace replivo
