#include "engine/path_list.h"

#include <algorithm>

namespace replivo {

void PathList::Add(std::string_view folder_prefix, std::string_view name) {
  if (runs_.empty() || RunPrefix(runs_.back()) != folder_prefix) {
    Run run{name_ends_.size(), prefixes_.size(), folder_prefix.size()};
    // Back from a sub-folder's walk, the parent's prefix is the front of the
    // prefix just used.
    if (!runs_.empty() && RunPrefix(runs_.back()).starts_with(folder_prefix)) {
      run.prefix_offset = runs_.back().prefix_offset;
    } else {
      prefixes_.append(folder_prefix);
    }
    runs_.push_back(run);
  }
  names_.append(name);
  name_ends_.push_back(names_.size());
}

std::size_t PathList::Count() const { return name_ends_.size(); }

const PathList::Run& PathList::RunOf(std::size_t index) const {
  // The last run that starts at or before `index`.
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                      [](std::size_t i, const Run& run) { return i < run.first_entry; });
  return *(after - 1);
}

void PathList::Get(std::size_t index, std::string& path) const {
  const std::size_t name_begin = index == 0 ? 0 : name_ends_[index - 1];
  const std::size_t name_end = name_ends_[index];
  path.assign(RunPrefix(RunOf(index)));
  path.append(names_, name_begin, name_end - name_begin);
}

std::string PathList::At(std::size_t index) const {
  std::string path;
  Get(index, path);
  return path;
}

}  // namespace replivo
