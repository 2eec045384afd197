/*
 * Keeps a hash of folder and folded name for each written file, mapped to its list index; a lookup
 * rebuilds each candidate's path from that index and compares the spellings, because different
 * names can share a hash.
 */
#include "engine/written_names.h"

#include <functional>
#include <string_view>

#include "engine/case_fold.h"
#include "platform/fs/file_system.h"

namespace replivo {

namespace {

// Keyed by the folder as spelled and the name folded.
std::uint64_t KeyOf(std::string_view source) {
  const std::string_view folder = fs::ParentPart(source);
  return FoldedNameKey(std::hash<std::string_view>{}(folder), source.substr(folder.size()));
}

}  // namespace

void WrittenNames::Add(std::size_t index, const std::string& source) {
  const std::uint64_t key = KeyOf(source);
  std::lock_guard lock(mutex_);
  written_.emplace(key, index);
  // Only spares readers the lock: the map itself is read under the mutex, so relaxed order is
  // enough.
  any_.store(true, std::memory_order_relaxed);
}

bool WrittenNames::OtherSpelling(const std::string& source) {
  // Nothing written yet: the look of every file of an up-to-date tree.
  if (!any_.load(std::memory_order_relaxed)) return false;
  const std::uint64_t key = KeyOf(source);
  const std::string_view folder = fs::ParentPart(source);
  const std::string_view name = std::string_view(source).substr(folder.size());
  std::lock_guard lock(mutex_);
  const auto [begin, end] = written_.equal_range(key);
  for (auto entry = begin; entry != end; ++entry) {
    // scratch_ is shared by all callers, so it and the views into it are used only under the lock.
    files_.Get(entry->second, scratch_);
    const std::string_view other_folder = fs::ParentPart(scratch_);
    const std::string_view other_name = std::string_view(scratch_).substr(other_folder.size());
    // After a/Read.txt, a/read.txt gives true, a/Read.txt itself false.
    if (other_folder == folder && other_name != name && Folded(other_name) == Folded(name)) return true;
  }
  return false;
}

}  // namespace replivo
