// The variable registry: one process-wide table from a variable name to one
// value, shared by every global-variable element of that name and by the
// settings store. Names match with the ASCII letters A-Z lower-cased and
// every other byte as it is. An entry is created empty the first time its
// name is mentioned and is never removed.
//
// Thread-safe: the window thread and the worker read and write it at once.
#pragma once

#include <string>
#include <string_view>

#include "platform/links/data.h"

namespace replivo::variables {

// Creates the entry when it does not exist yet.
void Touch(std::string_view name);
// A copy of the value (creating the entry when needed).
TData Get(std::string_view name);
// Stores a copy of `value` without its forward link and next value.
void Set(std::string_view name, const TData& value);
// The lookup key of a name.
std::string Key(std::string_view name);

}  // namespace replivo::variables
