// An ordered list of full file paths, kept compact: a walk of a million files
// must fit in a small fraction of memory, so entries that share a folder
// store that folder once.
//
// Not thread-safe for writing; reading a list that no one writes any more is
// safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace replivo {

class PathList {
 public:
  // Appends `folder_prefix` + `name` (the prefix ends in a separator).
  void Add(std::string_view folder_prefix, std::string_view name);
  std::size_t Count() const;
  // The full path of entry `index` (0 <= index < Count()).
  std::string At(std::size_t index) const;

 private:
  // filled in by engine/path_list.cpp
};

}  // namespace replivo
