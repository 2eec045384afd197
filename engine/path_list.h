// An ordered list of full file paths, kept compact: a walk of a million files
// must fit in a small fraction of memory, so entries that share a folder
// store that folder once.
//
// Layout: the entries come in runs of consecutive entries with one folder
// prefix; each run points into one buffer of prefixes, and every name lies in
// one buffer of names, found through its end offset. An entry costs its name
// bytes plus eight bytes; a run costs its prefix once. A walk that comes back
// to a parent folder after a sub-folder starts a new run that reuses the
// front of the sub-folder's prefix, so even then no prefix is stored twice.
//
// Not thread-safe for writing; reading a list that no one writes any more is
// safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace replivo {

class PathList {
 public:
  // Appends `folder_prefix` + `name` (the prefix ends in a separator).
  void Add(std::string_view folder_prefix, std::string_view name);
  std::size_t Count() const;
  // The full path of entry `index` (0 <= index < Count()).
  std::string At(std::size_t index) const;
  // The same into `path`, reusing its storage: no allocation once it is big
  // enough, which matters for a pass over a million entries.
  void Get(std::size_t index, std::string& path) const;

 private:
  struct Run {
    std::size_t first_entry;    // index of the run's first entry
    std::size_t prefix_offset;  // into prefixes_
    std::size_t prefix_size;
  };

  std::string_view RunPrefix(const Run& run) const {
    return std::string_view(prefixes_).substr(run.prefix_offset, run.prefix_size);
  }
  const Run& RunOf(std::size_t index) const;

  std::string prefixes_;
  std::vector<Run> runs_;
  std::string names_;
  std::vector<std::uint64_t> name_ends_;  // end offset of each entry's name in names_
};

}  // namespace replivo
