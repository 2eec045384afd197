// The two walks of the engine's inventory.
//
// Both walks list folders on several threads, each thread holding one open
// folder at a time: a folder's entries are read whole and the folder closed
// before anything else is opened, so the depth of a tree is not bounded by
// the descriptor limit, and the places the walks have reached are kept in
// explicit stacks, not in recursion. Neither enters a folder that already
// stands on its own path (a link to an ancestor), and both end at once when
// asked to stop, or when the file system refuses a listing with
// fs::kCancelledCode (a layer that is being shut down): no folder is opened
// after that, and nothing past it is listed or recorded.
//
// - The source walk lists the files in name order (byte order), depth first:
//   a sub-folder's files stand where the sub-folder's name falls among its
//   parent's entries. Every run over the same tree gives the same list,
//   whatever the number of threads. It records each folder whose listing
//   fails with the error code, in walk order. Folders are listed ahead of
//   the place the list has reached, earliest in walk order first, and only
//   so far that the entries read ahead stay within a small budget; the
//   calling thread lists a folder itself when it needs one that no other
//   thread has taken, and the next waiting ones while another thread lists
//   the one it needs.
// - The destination walk counts files only, in whatever order the file
//   system gives, and reports nothing.
//
// Threads: a walk returns on the thread that calls it, its own threads
// joined; the file system is called from several threads at once, and from
// more when the two walks run side by side.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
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
  // Leaves matching entries out (see UpdateOptions::exclude); may be
  // empty. Asked once for each entry below the root, right after its folder
  // was listed, from any of the walk's threads but never from two at once;
  // in no given order.
  std::function<bool(std::string_view relative, bool is_folder)> exclude;
  // A folder left out wherever it is met: the destination root.
  std::optional<fs::FolderId> left_out;
  // Threads that list folders, the calling thread among them (0: as many
  // as the processors the process may run on, at most 8); with 1 the calling thread lists every
  // folder in walk order.
  int threads = 0;
};

class SourceWalk {
 public:
  SourceWalk(fs::FileSystem& disk, const std::atomic<bool>& stopped, SourceWalkRules rules);
  ~SourceWalk();
  SourceWalk(const SourceWalk&) = delete;
  SourceWalk& operator=(const SourceWalk&) = delete;

  // Lists the root folder, on the calling thread. False when it could not be
  // opened (then it is recorded, unless the walk was stopped) or held no
  // entry at all; nothing is added then.
  bool Begin(const std::string& root, PathList& files, std::vector<UnreadFolder>& unread);
  // Walks the rest of the tree below the root Begin listed.
  void Finish(PathList& files, std::vector<UnreadFolder>& unread);

 private:
  class Walker;
  std::unique_ptr<Walker> walker_;
};

// The number of files below `root`; nullopt when the root could not be
// listed or held no entry at all. `stop` is asked between entries, from any
// of the count's threads (`threads` of them, the calling thread among them;
// 0: as many as the processors the process may run on, at most 8).
std::optional<std::size_t> CountFiles(fs::FileSystem& disk, const std::string& root,
                                      const std::function<bool()>& stop, int threads = 0);

}  // namespace replivo
