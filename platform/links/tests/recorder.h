// Test elements for the link model: a target that records every call, and a
// provider that answers a pull with a fixed value.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/links/data.h"

namespace replivo::testing {

struct Call {
  std::string who;
  std::uint8_t kind;
  std::string text;
  std::uint16_t index;
  const TData* value;  // the object the target was handed
  std::thread::id thread;
};

// Records each call into a shared log; optionally asks for forwarding to
// `forward_to` by marking the value it was handed.
struct Recorder {
  std::string name;
  std::vector<Call>* log;
  EventLink forward_to;

  void doEvent(TData& data, std::uint16_t index) {
    log->push_back({name, data.kind, ToText(data), index, &data, std::this_thread::get_id()});
    if (forward_to.Bound()) {
      data.kind = static_cast<std::uint8_t>(data.kind | kDataForward);
      data.ldata = forward_to;
    }
  }
};

struct Provider {
  TData answer;
  int pulls = 0;
  bool handed_empty = true;
  std::uint16_t last_index = 0;

  void Value(TData& data, std::uint16_t index) {
    ++pulls;
    handed_empty = handed_empty && data.IsEmpty() && !data.next;
    last_index = index;
    data = answer;
  }
};

}  // namespace replivo::testing
