// The bounds both backends of UsableProcessorCount keep (processors.h).
#pragma once

#include <algorithm>
#include <thread>

namespace replivo::fs::detail {

// `allowed` (0 or less: not known) kept within 1 and the machine's count.
inline int WithinMachine(int allowed) {
  const int machine = static_cast<int>(std::thread::hardware_concurrency());
  if (allowed <= 0) return std::max(machine, 1);
  return machine > 0 ? std::min(allowed, machine) : allowed;
}

}  // namespace replivo::fs::detail
