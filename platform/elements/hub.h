// THIHub: one event input and n outputs. The input fires output 1, then
// output 2, ... each with its own copy of the event value; an output and
// everything it leads to have ended before the next one fires, and a target
// that uses up or forwards its copy does not change what the next receives.
//
// Threads: the input may be fired from any thread; the outputs fire on it.
// The links are set while the scheme is built and not changed afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/links/data.h"

namespace replivo {

class THIHub {
 public:
  // `count` outputs (none for a count below 1).
  explicit THIHub(int count);

  THIHub(const THIHub&) = delete;
  THIHub& operator=(const THIHub&) = delete;

  // Event input: the value is not changed.
  void doEvent(TData& data, std::uint16_t index);

  // Output `number`, counted from 1 as the scheme numbers them: onEvent[number - 1].
  EventLink& Output(int number) { return onEvent.at(static_cast<std::size_t>(number - 1)); }

  // The outputs, in firing order.
  std::vector<EventLink> onEvent;
};

}  // namespace replivo
