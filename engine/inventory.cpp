#include "engine/inventory.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace replivo {

namespace {

bool IsDots(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

// One folder of the source walk, listed whole and closed: its entries'
// names back to back, sorted, and the place the walk has reached in them.
struct SourceWalk::Level {
  struct Entry {
    std::uint32_t offset;
    std::uint32_t size;
    bool is_folder;
  };
  std::string names;
  std::vector<Entry> entries;
  std::size_t next = 0;
  std::size_t prefix_size = 0;
  fs::FolderId id;
  PathList::FolderIndex folder = PathList::kNoFolder;

  std::string_view NameOf(const Entry& entry) const {
    return std::string_view(names).substr(entry.offset, entry.size);
  }
};

SourceWalk::SourceWalk(fs::FileSystem& disk, const std::atomic<bool>& stopped, SourceWalkRules rules)
    : disk_(disk), stopped_(stopped), rules_(std::move(rules)) {}

SourceWalk::~SourceWalk() = default;

bool SourceWalk::Stopped() const { return cancelled_ || stopped_.load(); }

bool SourceWalk::Begin(const std::string& root, PathList& files, std::vector<UnreadFolder>& unread) {
  root_ = root;
  prefix_ = fs::WithTrailingSeparator(root);
  root_size_ = prefix_.size();
  levels_.clear();
  return Enter(files, unread, /*is_root=*/true);
}

bool SourceWalk::Enter(PathList& files, std::vector<UnreadFolder>& unread, bool is_root) {
  const auto record = [&](int code) {
    if (code == fs::kCancelledCode) {
      cancelled_ = true;
    } else if (!Stopped()) {
      unread.emplace_back(is_root ? root_ : prefix_.substr(0, prefix_.size() - 1), code);
    }
  };
  int error = 0;
  std::unique_ptr<fs::DirectorySearch> search = disk_.OpenSearch(prefix_, error);
  if (!search) {
    record(error);
    return false;
  }
  Level level;
  level.id = search->Id();
  if (!is_root) {
    // A link back to a folder the walk stands in would never end.
    for (const Level& open : levels_) {
      if (open.id == level.id) return false;
    }
    if (rules_.left_out && *rules_.left_out == level.id) return false;
  }

  bool any_entry = false;
  fs::DirEntry entry;
  while (search->Next(entry)) {
    any_entry = true;
    if (IsDots(entry.name)) continue;  // neither a file nor a folder of this tree
    level.entries.push_back({static_cast<std::uint32_t>(level.names.size()),
                             static_cast<std::uint32_t>(entry.name.size()), entry.is_directory});
    level.names.append(entry.name);
  }
  if (const int code = search->Error(); code != 0) {
    // The entries read before the failure are real and stay listed.
    record(code);
    if (cancelled_) return false;
  }
  search.reset();  // closed before any sub-folder is opened
  if (is_root && !any_entry) return false;

  std::sort(level.entries.begin(), level.entries.end(), [&level](const Level::Entry& a, const Level::Entry& b) {
    return level.NameOf(a) < level.NameOf(b);
  });
  level.prefix_size = prefix_.size();
  const std::size_t parent_size = levels_.empty() ? 0 : levels_.back().prefix_size;
  level.folder = files.AddFolder(levels_.empty() ? PathList::kNoFolder : levels_.back().folder,
                                 std::string_view(prefix_).substr(parent_size));
  levels_.push_back(std::move(level));
  return true;
}

void SourceWalk::Finish(PathList& files, std::vector<UnreadFolder>& unread) {
  while (!levels_.empty() && !Stopped()) {
    Level& level = levels_.back();
    if (level.next == level.entries.size()) {
      levels_.pop_back();
      if (!levels_.empty()) prefix_.resize(levels_.back().prefix_size);
      continue;
    }
    const Level::Entry entry = level.entries[level.next++];
    const std::string_view name = level.NameOf(entry);
    if (rules_.exclude) {
      relative_.assign(prefix_, root_size_);
      relative_.append(name);
      if (rules_.exclude(relative_, entry.is_folder)) continue;
    }
    if (!entry.is_folder) {
      files.Add(level.folder, name);
      continue;
    }
    const std::size_t prefix_size = level.prefix_size;
    prefix_.append(name).push_back(fs::kSeparator);
    // `level` is not used past this point: Enter may grow levels_.
    if (!Enter(files, unread, /*is_root=*/false)) prefix_.resize(prefix_size);
  }
  levels_.clear();
}

std::optional<std::size_t> CountFiles(fs::FileSystem& disk, const std::string& root,
                                      const std::function<bool()>& stop) {
  // Only the sub-folders' names are kept; a file is counted as it is met.
  struct Level {
    std::vector<std::string> folders;
    std::size_t next = 0;
    std::size_t prefix_size = 0;
    fs::FolderId id;
  };
  std::vector<Level> levels;
  std::string prefix = fs::WithTrailingSeparator(root);
  std::size_t count = 0;
  bool cancelled = false;

  // Lists the folder at `prefix`; false when it was not entered.
  const auto enter = [&](bool is_root) {
    int error = 0;
    std::unique_ptr<fs::DirectorySearch> search = disk.OpenSearch(prefix, error);
    if (!search) {
      cancelled = error == fs::kCancelledCode;
      return false;
    }
    Level level;
    level.id = search->Id();
    if (!is_root) {
      for (const Level& open : levels) {
        if (open.id == level.id) return false;
      }
    }
    bool any_entry = false;
    fs::DirEntry entry;
    while (search->Next(entry)) {
      any_entry = true;
      if (IsDots(entry.name)) continue;
      if (entry.is_directory) {
        level.folders.push_back(entry.name);
      } else {
        ++count;
      }
    }
    if (search->Error() == fs::kCancelledCode) {
      cancelled = true;
      return false;
    }
    if (is_root && !any_entry) return false;
    level.prefix_size = prefix.size();
    levels.push_back(std::move(level));
    return true;
  };

  if (!enter(/*is_root=*/true)) return std::nullopt;
  while (!levels.empty() && !cancelled && !(stop && stop())) {
    Level& level = levels.back();
    if (level.next == level.folders.size()) {
      levels.pop_back();
      if (!levels.empty()) prefix.resize(levels.back().prefix_size);
      continue;
    }
    const std::size_t prefix_size = level.prefix_size;
    prefix.append(level.folders[level.next++]).push_back(fs::kSeparator);
    if (!enter(/*is_root=*/false)) prefix.resize(prefix_size);
  }
  return count;
}

}  // namespace replivo
