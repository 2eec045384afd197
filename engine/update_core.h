// UpdateCore, the update engine's core: brings a destination folder tree up
// to date from a source tree, in one direction. It copies each source file
// that the destination lacks or holds in an older version (last-write times
// compared at two-second resolution), creates folders as it goes, never
// deletes and never copies back. It tells what it does as facts
// (update_facts.h); presenters make the texts.
//
// One core serves one run: construction takes the inventory of both trees
// (engine/inventory.h: the source tree listed in name order, its folders
// listed on several threads, the destination tree counted on threads of its
// own meanwhile), then the owner calls Run once.
//
// Threads: construction, Run and destruction run on the owner's thread, and
// every fact of Run is told there. Stop may be called from any thread at any
// time after construction. The constructor lists the source's folders and
// counts the destination on threads of its own, and Run has files looked at
// and copied by worker threads of its own, ahead of the one it tells
// (pass_plan.h), so the file system is called from several threads at once,
// as its contract allows; a FilePreparer runs there too.
//
// The walk never enters a folder that already stands on its own path (a
// link to an ancestor), and leaves the destination root out of the source
// walk when it lies inside the source tree, so that a backup kept inside its
// source is not copied into itself.
//
// Nothing is written outside the destination root: the pass opens the root
// once, as given, and reaches every destination folder from it through
// open folders (fs::FileSystem::OpenFolderBeneath, MakeFolderAt, CopyFileAt),
// never by path; a file whose folder is a link that leads out of the root,
// or lies below one, fails with fs::kOutsideCode and the link is left
// alone.
//
// A failure of the destination as a whole on its side (a full or
// read-only disk, a device or share gone: fs::IsDestinationWide) ends the
// pass at that file: the copies in progress are abandoned, no other file is
// tried, and FilesNotTried tells how many were left; what was copied stays
// and is flushed as after any pass.
//
// An empty destination path names no folder (it would stand for the root of
// the file system): such a core makes nothing and lists nothing, so its
// run writes nothing. Its owner refuses the path before it gets here. Of a
// missing destination only its last folder is made, never a missing folder
// above it (a stick that is not mounted leaves no tree on the disk below
// its mount point); its owners refuse such a destination beforehand.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/inventory.h"
#include "engine/path_list.h"
#include "engine/update_facts.h"
#include "platform/fs/file_system.h"

namespace replivo {

struct PassFile;
class PassPlan;
class WrittenNames;

struct UpdateOptions {
  // Leaves matching entries out of the source walk. `relative` is the path
  // below the source root with fs::kSeparator between names (no leading
  // separator); `is_folder` tells a folder. An excluded folder is not
  // opened at all. Asked from the walk's threads, never from two at once.
  // Empty: nothing is excluded.
  std::function<bool(std::string_view relative, bool is_folder)> exclude;
  // The pass decides every file as a run would but writes nothing: no
  // destination root, no folder, no file. Each file it would copy is checked
  // as the copy opens its source (fs::FileSystem::CheckReadable), so what a
  // run could not copy from fails in the same place.
  bool dry_run = false;
  // The pass makes what it copied durable before its end: each copy is
  // handed to the device as soon as it is written, and after the last file
  // (after a stop too) the pass tells FlushStarted and waits until the data
  // of its copies is on the disk (fs::FileSystem::Flush), then tells
  // FlushFinished with the flush's error. A pass that copied nothing, and a
  // dry run, flush nothing.
  bool flush = false;
};

class UpdateCore {
 public:
  // Declared outside the class: GCC takes a nested struct with member
  // initialisers as a default argument of its own class's members only
  // once the class is complete.
  using Options = UpdateOptions;

  // Makes the destination root when it is missing and its parent is there
  // (not in a dry run), then walks the source tree and, once its root could
  // be listed, counts the destination tree beside it. Tells nothing. The disk
  // must outlive the core.
  UpdateCore(std::string source_root, std::string dest_root, fs::FileSystem& file_system = fs::Default(),
             Options options = {});

  UpdateCore(const UpdateCore&) = delete;
  UpdateCore& operator=(const UpdateCore&) = delete;

  // The run: each of UnreadFolders, then the update pass over SourceFiles,
  // told to `facts`; returns when it has ended. `preparer`, when given, makes
  // something for each file ahead of its turn.
  void Run(UpdateFacts& facts, FilePreparer* preparer = nullptr);
  // Abandons the copy in progress and ends the pass at its next file. Tells
  // nothing.
  void Stop();

  const PathList& SourceFiles() const { return source_files_; }
  // The number of files in the destination tree (0 when the source root
  // could not be listed, which leaves the destination unwalked).
  std::size_t DestFileCount() const { return dest_file_count_; }
  // The source folders whose listing failed, in walk order, with the error
  // code; the root as given, the others without a trailing separator. A
  // walk ended by a stop records nothing past it.
  const std::vector<std::pair<std::string, int>>& UnreadFolders() const { return unread_folders_; }
  const std::string& SourceRoot() const { return source_root_; }
  const std::string& DestRoot() const { return dest_root_; }
  // What the run did, once Run has returned (as RunFinished told it).
  const PassTotals& Totals() const { return totals_; }

  std::atomic<std::int32_t> CancelCopy{0};
  std::atomic<bool> Stopped{false};

  // Threads that look at and copy the files of the pass; 0: on a local disk
  // 8, on a network share or a FUSE file system (fs::FileSystem::OnLocalDisk)
  // 32, whatever the machine.
  // With 1 the pass handles every file in turn; at most 64.
  std::int32_t PassThreads = 0;

 private:
  // The inventory: the source walk here, the destination count beside it.
  void TakeInventory(const Options& options);
  void UpdatePass(UpdateFacts& facts, FilePreparer* preparer);
  // What one thread of the pass keeps between files.
  struct PassThread {
    // The folder of the last file looked at on one side, held open so that
    // the files after it in that folder are looked at relative to it.
    struct LookFolder {
      std::string path;  // with its separator; meaningful once tried
      bool tried = false;
      std::unique_ptr<fs::Folder> open;  // null: it could not be opened (`error` says why)
      int error = 0;
      bool made = false;  // by the pass, as MakeFolderOf found it for the file it was made for
    };
    LookFolder source, destination;
    std::string name;
  };
  // What is at `path`, looked at relative to its folder through `folder`.
  fs::Look LookInFolder(const std::string& path, PassThread::LookFolder& folder, std::string& name);
  // The same for a destination path, whose folder is opened below the
  // destination root (OpenFolderBeneath): never by path. Without `look`
  // the folder is opened and the name set, and the name counts as missing.
  fs::Look LookInDestination(const std::string& path, PassThread& thread, bool look = true);
  // Everything the pass does for one file but tell it: looks at both sides,
  // makes the destination folder, decides, copies (update_pass.cpp).
  // `plan` hears the size of a file to be copied (PassPlan::Sized) from
  // `thread_number`.
  void HandleFile(PassFile& file, PassThread& thread, const fs::CopyProgress& progress,
                  WrittenNames& written, PassPlan& plan, int thread_number);
  // Makes the folder of `destination`, each missing folder in the one above
  // it, and opens it as thread.destination; 0, or the error of the folder
  // that could not be made. Each folder it makes is recorded as made by the
  // pass, by its folder in the source list (`source_folder`, the file's, and
  // the folders above it).
  int MakeFolderOf(const std::string& destination, PathList::FolderIndex source_folder, PassThread& thread);
  // Whether a copy's failure with `error` was on the destination's side and
  // is the destination's as a whole (FileFact::destination_wide).
  bool DestinationWideCopyFailure(int error);

  fs::FileSystem& fs_;
  PathList source_files_;
  std::size_t dest_file_count_ = 0;
  std::vector<std::pair<std::string, int>> unread_folders_;
  Options options_;
  std::string source_root_;
  std::string dest_root_;
  // The destination root, opened once at the start of the pass, and the
  // length of the destination prefix of the pass's paths: every folder the
  // pass writes in is reached from it.
  std::unique_ptr<fs::Folder> dest_folder_;
  int dest_folder_error_ = 0;
  std::size_t dest_prefix_size_ = 0;
  // During a pass that flushes: the write-back its copies go through (null
  // when the root could not be opened for it), and whether any copy of the
  // pass succeeded.
  fs::WriteBack* write_back_ = nullptr;
  std::atomic<bool> copied_any_{false};
  // During a pass: the destination folders this pass made (for a file of
  // their own, or on the way to one below), by their folder in the source
  // list, and whether the core made the root. Such a
  // folder holds only what the pass put there: its files are copied as new
  // names without a look (fs::FileSystem::CopyNewFileAt), which refuses a
  // name that appears there meanwhile.
  // Each folder is claimed by the thread that makes it before it is made
  // (update_pass.cpp: kFolderBeingMade).
  std::unique_ptr<std::atomic<std::uint8_t>[]> made_folders_;
  bool made_root_ = false;
  // Set by Stop and by a failure of the destination as a whole: the pass
  // takes no file after it, and no worker starts one.
  std::atomic<bool> pass_ended_{false};
  PassTotals totals_;
};

}  // namespace replivo
