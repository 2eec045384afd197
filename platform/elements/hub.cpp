#include "platform/elements/hub.h"

namespace replivo {

THIHub::THIHub(int count) : onEvent(count > 0 ? static_cast<std::size_t>(count) : 0) {}

void THIHub::doEvent(TData& data, std::uint16_t) {
  for (const EventLink& output : onEvent) {
    TData copy = data;  // the whole chain: each output may use up its own
    Fire(output, copy);
  }
}

}  // namespace replivo
