// The two walks of the engine's inventory.
//
// Both walks read each folder's entries whole and close the folder before
// they go into its sub-folders, so that one directory is open at a time and
// the depth of a tree is not bounded by the descriptor limit; they keep their
// place in an explicit stack, not in recursion. Neither enters a folder that
// already stands on its own path (a link to an ancestor), and both end at
// once when asked to stop, or when the file system refuses a listing with
// fs::kCancelledCode (a layer that is being shut down).
//
// - The source walk lists the files in name order (byte order), depth first:
//   a sub-folder's files stand where the sub-folder's name falls among its
//   parent's entries. Every run over the same tree gives the same list. It
//   records each folder whose listing fails with the error code, in walk
//   order.
// - The destination walk counts files only, in whatever order the file
//   system gives, and reports nothing.
//
// Threads: a walk runs on the thread that calls it; the file system must
// allow calls from several threads when the two walks run side by side.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/path_list.h"
#include "platform/fs/file_system.h"

namespace replivo {

// A folder whose listing failed: its path as the walk spelled it (no
// trailing separator, except for the root as given) and the error code.
using UnreadFolder = std::pair<std::string, int>;

struct SourceWalkRules {
  // Leaves matching entries out (see UpdateOptions::exclude); may be empty.
  std::function<bool(std::string_view relative, bool is_folder)> exclude;
  // A folder left out wherever it is met: the destination root.
  std::optional<fs::FolderId> left_out;
};

class SourceWalk {
 public:
  SourceWalk(fs::FileSystem& disk, const std::atomic<bool>& stopped, SourceWalkRules rules);
  ~SourceWalk();
  SourceWalk(const SourceWalk&) = delete;
  SourceWalk& operator=(const SourceWalk&) = delete;

  // Lists the root folder. False when it could not be opened (then it is
  // recorded, unless the walk was stopped) or held no entry at all; nothing
  // is added then.
  bool Begin(const std::string& root, PathList& files, std::vector<UnreadFolder>& unread);
  // Walks the rest of the tree below the root Begin listed.
  void Finish(PathList& files, std::vector<UnreadFolder>& unread);

 private:
  struct Level;
  bool Enter(PathList& files, std::vector<UnreadFolder>& unread, bool is_root);
  bool Stopped() const;

  fs::FileSystem& disk_;
  const std::atomic<bool>& stopped_;
  SourceWalkRules rules_;
  std::string root_;
  std::string prefix_;          // the folder being entered or walked, with its separator
  std::size_t root_size_ = 0;   // of the root's prefix
  std::string relative_;        // scratch for the exclusion test
  std::vector<Level> levels_;
  bool cancelled_ = false;      // the file system refused with fs::kCancelledCode
};

// The number of files below `root`; nullopt when the root could not be
// listed or held no entry at all. `stop` is asked between entries.
std::optional<std::size_t> CountFiles(fs::FileSystem& disk, const std::string& root,
                                      const std::function<bool()>& stop);

}  // namespace replivo
