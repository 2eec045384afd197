// THIGlobalVar: one element's view of a named variable of the registry
// (platform/links/variables.h). Every element of the same name, and the
// settings store, share one value; the value lives in the registry.
//
// Threads: SetName is called while the scheme is built. doValue and Value may
// then be called from any thread at once (the registry is guarded); onValue
// fires on the thread that called doValue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/links/data.h"

namespace replivo {

class THIGlobalVar {
 public:
  // An element of the variable named "" until SetName is called.
  THIGlobalVar() = default;
  explicit THIGlobalVar(std::string_view name) { SetName(name); }

  THIGlobalVar(const THIGlobalVar&) = delete;
  THIGlobalVar& operator=(const THIGlobalVar&) = delete;

  // Name setting: binds the element to the registry entry of `name`,
  // creating it empty when it does not exist yet.
  void SetName(std::string_view name);
  const std::string& Name() const { return name_; }

  // Value input: stores a copy of the event value (without its forward link
  // and next value), then fires onValue with the event value itself.
  void doValue(TData& data, std::uint16_t index);
  // Value read (data output): a copy of the stored value.
  void Value(TData& data, std::uint16_t index);

  // Value output, fired by doValue.
  EventLink onValue;

 private:
  std::string name_;
};

}  // namespace replivo
