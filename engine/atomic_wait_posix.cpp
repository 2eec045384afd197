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

template void WaitWhile(const std::atomic<std::uint32_t>&, std::uint32_t);
template void WaitWhile(const std::atomic<std::size_t>&, std::size_t);
template void WakeOne(std::atomic<std::uint32_t>&);
template void WakeOne(std::atomic<std::size_t>&);
template void WakeAll(std::atomic<std::uint32_t>&);
template void WakeAll(std::atomic<std::size_t>&);

}  // namespace replivo
