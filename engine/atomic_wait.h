// Sleeping until an atomic value changes, and waking who sleeps on it:
// std::atomic's wait and notify where the library's are sound, as on Linux,
// where they sleep on a futex. libstdc++ without a futex (the Windows build)
// checks the value and then sleeps on a condition variable that notify
// signals without taking its mutex, so a wake-up can be lost and the sleeper
// sleep on for good; there these take the mutex on both sides.
//
// WaitWhile returns once it has seen `value` differ from `old` (the caller
// loads it again); a Wake after a change of the value reaches every sleeper
// that has not seen the change yet (WakeOne at least one of them).
//
// Threads: any.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace replivo {

template <typename T>
void WaitWhile(const std::atomic<T>& value, T old);
template <typename T>
void WakeOne(std::atomic<T>& value);
template <typename T>
void WakeAll(std::atomic<T>& value);

}  // namespace replivo

// The types the three are built for: each backend's file, having defined
// them, ends with this line (inside namespace replivo).
#define REPLIVO_ATOMIC_WAIT_INSTANCES()                                      \
  template void WaitWhile(const std::atomic<std::uint32_t>&, std::uint32_t); \
  template void WaitWhile(const std::atomic<std::size_t>&, std::size_t);     \
  template void WakeOne(std::atomic<std::uint32_t>&);                        \
  template void WakeOne(std::atomic<std::size_t>&);                          \
  template void WakeAll(std::atomic<std::uint32_t>&);                        \
  template void WakeAll(std::atomic<std::size_t>&);
