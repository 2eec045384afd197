/*
 * Keeps only a name; the value is read and written in the registry.
 */
#include "platform/elements/global_var.h"

#include "platform/links/variables.h"

namespace replivo {

void THIGlobalVar::SetName(std::string_view name) {
  name_ = std::string(name);
  variables::Touch(name_);
}

void THIGlobalVar::doValue(TData& data, std::uint16_t) {
  // Stored before firing, so onValue's targets can already read it.
  variables::Set(name_, data);
  Fire(onValue, data);
}

void THIGlobalVar::Value(TData& data, std::uint16_t) { data = variables::Get(name_); }

}  // namespace replivo
