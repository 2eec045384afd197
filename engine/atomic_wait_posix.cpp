/*
 * Passes each wait and wake straight to the standard atomic's own wait and notify, keeping no
 * state here.
 */
#include "engine/atomic_wait.h"

namespace replivo {

template <typename T>
void WaitWhile(const std::atomic<T>& value, T old) {
  value.wait(old);
}

template <typename T>
void WakeOne(std::atomic<T>& value) {
  value.notify_one();
}

template <typename T>
void WakeAll(std::atomic<T>& value) {
  value.notify_all();
}

REPLIVO_ATOMIC_WAIT_INSTANCES()

}  // namespace replivo
