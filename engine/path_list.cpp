/*
 * Appends entries to growing tables and finds them again by binary search. Add opens a run when
 * the folder changes and a block when the name does not fit, stamping each with the entry count,
 * so both tables stay sorted by first entry. Get joins the folder's prefix, rebuilt through its
 * parents, with the name.
 */
#include "engine/path_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace replivo {

PathList::PathList() = default;
PathList::~PathList() = default;
PathList::PathList(PathList&&) noexcept = default;
PathList& PathList::operator=(PathList&&) noexcept = default;

PathList::FolderIndex PathList::AddFolder(FolderIndex parent, std::string_view part) {
  // The size of parts_ before the append is where this part will begin, so the record comes first.
  folders_.push_back(FolderRecord{parent, static_cast<std::uint32_t>(part.size()), parts_.size()});
  parts_.append(part);
  return static_cast<FolderIndex>(folders_.size() - 1);
}

void PathList::Add(FolderIndex folder, std::string_view name) {
  // count_ is still this entry's own index until the last line.
  if (runs_.empty() || runs_.back().folder != folder) runs_.push_back(Run{count_, folder});
  // Every start lies below kBlockSize, so that it fits in 16 bits; a name
  // longer than a block gets a block of its own size.
  if (blocks_.empty() || blocks_.back().used >= kBlockSize ||
      blocks_.back().used + name.size() > blocks_.back().capacity) {
    Block block;
    // The test on `used` matters for an empty name: at 65536 it would still fit the capacity, but
    // its start would wrap to 0.
    block.capacity = std::max(kBlockSize, name.size());
    block.bytes = std::make_unique_for_overwrite<char[]>(block.capacity);
    block.first_entry = count_;
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  block.starts.push_back(static_cast<std::uint16_t>(block.used));
  // An empty view may hold a null pointer, which memcpy must not get.
  if (!name.empty()) std::memcpy(block.bytes.get() + block.used, name.data(), name.size());
  block.used += name.size();
  ++count_;
}

void PathList::Add(std::string_view folder_prefix, std::string_view name) {
  // An empty first prefix equals the initial last_prefix_, so the kNoFolder test is needed to make
  // its folder.
  if (last_prefix_folder_ == kNoFolder || folder_prefix != last_prefix_) {
    last_prefix_.assign(folder_prefix);
    last_prefix_folder_ = AddFolder(kNoFolder, folder_prefix);
  }
  Add(last_prefix_folder_, name);
}

const PathList::Block& PathList::BlockOf(std::size_t index) const {
  // Finds the first block that starts past `index` and steps back one: with blocks starting at 0,
  // 500 and 900, index 500 lands on 900 and returns 500's.
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                                      [](std::size_t i, const Block& block) { return i < block.first_entry; });
  return *(after - 1);
}

PathList::FolderIndex PathList::FolderOf(std::size_t index) const {
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                      [](std::size_t i, const Run& run) { return i < run.first_entry; });
  return (after - 1)->folder;
}

std::size_t PathList::FolderRunEnd(std::size_t index) const {
  // Two runs next to each other are of different folders (see Add).
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                      [](std::size_t i, const Run& run) { return i < run.first_entry; });
  return after == runs_.end() ? count_ : after->first_entry;
}

std::string_view PathList::NameOf(std::size_t index) const {
  const Block& block = BlockOf(index);
  const std::size_t at = index - block.first_entry;
  const std::size_t begin = block.starts[at];
  const std::size_t end = at + 1 < block.starts.size() ? block.starts[at + 1] : block.used;
  // The bytes stay put when blocks_ grows, so the view outlives later calls of Add.
  return std::string_view(block.bytes.get() + begin, end - begin);
}

std::size_t PathList::PrefixSize(FolderIndex folder) const {
  std::size_t size = 0;
  for (FolderIndex f = folder; f != kNoFolder; f = folders_[f].parent) size += folders_[f].part_size;
  return size;
}

void PathList::PrefixOf(FolderIndex folder, std::string& prefix) const {
  // Filled from the back, the innermost part first, so that no scratch
  // space is needed for the chain of parents.
  prefix.resize(PrefixSize(folder));
  std::size_t end = prefix.size();
  for (FolderIndex f = folder; f != kNoFolder; f = folders_[f].parent) {
    const FolderRecord& record = folders_[f];
    // With "b/" inside "/a/", `end` goes from 5 to 3 for "b/", then to 0 for "/a/".
    end -= record.part_size;
    parts_.copy(prefix.data() + end, record.part_size, record.part_offset);
  }
}

void PathList::Get(std::size_t index, std::string& path) const {
  // Replaces whatever `path` held, so the name must follow it.
  PrefixOf(FolderOf(index), path);
  path.append(NameOf(index));
}

std::string PathList::At(std::size_t index) const {
  std::string path;
  Get(index, path);
  return path;
}

}  // namespace replivo
