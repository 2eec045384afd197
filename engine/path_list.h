// An ordered list of full file paths, kept compact: the walk of a million
// files must fit in a small fraction of memory.
//
// Layout: a table of folders, each stored as its parent's index and the
// text it adds to the parent's prefix (a root folder holds its whole
// prefix), so a deep tree stores each folder name once; runs of consecutive
// entries in one folder, each naming its folder; and the entries' names back
// to back in fixed blocks, which grow the list without the copying and the
// spare capacity of one growing buffer. An entry costs its name bytes plus
// two; nothing but a name is stored per entry.
//
// Entries are added in order, either to a folder the caller made with
// AddFolder (the walk) or with a whole prefix (Add(prefix, name)), which
// makes a root folder whenever the prefix differs from the last one.
//
// Not thread-safe for writing; reading a list that no one writes any more is
// safe from any thread (nothing is cached on reading).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace replivo {

class PathList {
 public:
  using FolderIndex = std::uint32_t;
  static constexpr FolderIndex kNoFolder = 0xFFFFFFFFu;

  PathList();
  ~PathList();
  PathList(PathList&&) noexcept;
  PathList& operator=(PathList&&) noexcept;

  // A folder whose prefix is the prefix of `parent` followed by `part`
  // (kNoFolder: `part` is the whole prefix). `part` normally ends in a
  // separator.
  FolderIndex AddFolder(FolderIndex parent, std::string_view part);
  // Appends the prefix of `folder` + `name`.
  void Add(FolderIndex folder, std::string_view name);
  // Appends `folder_prefix` + `name` (the prefix ends in a separator).
  void Add(std::string_view folder_prefix, std::string_view name);

  std::size_t Count() const { return count_; }
  // The full path of entry `index` (0 <= index < Count()).
  std::string At(std::size_t index) const;
  // The same into `path`, reusing its storage: no allocation once it is big
  // enough, which matters for a pass over a million entries.
  void Get(std::size_t index, std::string& path) const;

  // The parts of an entry: its folder and its bare name.
  FolderIndex FolderOf(std::size_t index) const;
  std::string_view NameOf(std::size_t index) const;
  // One past the last of the consecutive entries, from `index` on, that lie
  // in the folder of entry `index`.
  std::size_t FolderRunEnd(std::size_t index) const;
  // The prefix of a folder into `prefix`.
  void PrefixOf(FolderIndex folder, std::string& prefix) const;
  std::size_t FolderCount() const { return folders_.size(); }
  // The folder `folder` was added in (kNoFolder for a root folder), and the
  // size of the text it adds to that folder's prefix.
  FolderIndex ParentOf(FolderIndex folder) const { return folders_[folder].parent; }
  std::size_t PartSizeOf(FolderIndex folder) const { return folders_[folder].part_size; }

 private:
  struct FolderRecord {
    FolderIndex parent;
    std::uint32_t part_size;
    std::size_t part_offset;  // into parts_
  };
  struct Run {
    std::size_t first_entry;
    FolderIndex folder;
  };
  // A block of names and where each of its entries' names begins; a name
  // ends where the next begins, the last at `used`.
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t first_entry = 0;
    std::vector<std::uint16_t> starts;
  };
  static constexpr std::size_t kBlockSize = 64 * 1024;  // u16 starts reach every byte

  const Block& BlockOf(std::size_t index) const;
  std::size_t PrefixSize(FolderIndex folder) const;

  std::string parts_;
  std::vector<FolderRecord> folders_;
  std::vector<Run> runs_;
  std::vector<Block> blocks_;
  std::size_t count_ = 0;
  // The prefix Add(prefix, name) last made a folder for.
  std::string last_prefix_;
  FolderIndex last_prefix_folder_ = kNoFolder;
};

}  // namespace replivo
