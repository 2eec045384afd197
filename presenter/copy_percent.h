// The per cent of a file copied so far, as the copy progress relay reports
// it: copied / total * 100 in extended precision, rounded to the nearest
// integer with halves going to the even neighbour (1 of 8 -> 12, 3 of 8 ->
// 38, 255 of 256 -> 100).
#pragma once

#include <cstdint>

namespace replivo {

// Meaningful for total > 0 and copied > 0 only; the relay asks nothing else.
std::int32_t CopyPercent(std::int64_t total, std::int64_t copied);

}  // namespace replivo
