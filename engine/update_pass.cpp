// The update pass of UpdateCore: for each source file in walk order, its
// facts (update_facts.h); then, for a pass that flushes, the flush. Which
// thread handles which file, and how far ahead, is the plan's business
// (pass_plan.h); what handling a file means is HandleFile's.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/file_stamp.h"
#include "engine/pass_plan.h"
#include "engine/update_core.h"
#include "engine/written_names.h"

namespace replivo {

namespace {

// On a local disk the threads wait on the disk's creates more than on the
// CPUs: 8 whatever the processors. Past 8 more gained nothing on the
// 100,000-file tree; on 2 processors 8 threads copied it in 0.40x rsync's
// time where 2 threads took 0.48x.
constexpr int kMostThreads = 8;
// On a network share each call waits for its round trip, and the threads
// are what keeps requests in flight: on the emulated share of
// bench/nas/run (5 ms round trip), the first copy of 1,000 small files took
// 8.6 s on 8 threads, 6.7 s on 16, 5.6 to 5.9 s on 32 and 5.8 s on 64.
constexpr int kShareThreads = 32;

int PassWorkers(std::int32_t asked, std::size_t count, bool local) {
  int threads = asked;
  if (threads <= 0) {
    threads = local ? kMostThreads : kShareThreads;
  }
  // One thread, or one file: the pass handles every file itself, in turn.
  if (threads < 2 || count < 2) return 0;
  return std::min(threads, PassPlan::kMostWorkers);
}

// What the pass knows of a destination folder, by its folder in the
// source list (UpdateCore::made_folders_).
constexpr std::uint8_t kFolderUnknown = 0;     // not made by the pass, as far as it knows
constexpr std::uint8_t kFolderBeingMade = 1;   // claimed by a thread that is making it
constexpr std::uint8_t kFolderMade = 2;        // made by the pass
constexpr std::uint8_t kFolderThere = 3;       // there before the pass could make it

// Whether the pass made the folder of `state`; a folder being made is
// waited for (one folder's making: a round trip on a share).
bool FolderMadeByPass(const std::atomic<std::uint8_t>& state) {
  std::uint8_t now = state.load(std::memory_order_acquire);
  while (now == kFolderBeingMade) {
    std::this_thread::yield();
    now = state.load(std::memory_order_acquire);
  }
  return now == kFolderMade;
}

std::string_view WithoutTrailingSeparator(std::string_view folder) {
  if (folder.size() > 1 && folder.back() == fs::kSeparator) folder.remove_suffix(1);
  return folder;
}

// Whether `folder` lists an entry spelled exactly `name`.
bool ListsExactly(fs::FileSystem& disk, const std::string& folder, std::string_view name) {
  int error = 0;
  const std::unique_ptr<fs::DirectorySearch> search = disk.OpenSearch(folder, error);
  // A folder that cannot be listed gives no sign of a collision.
  if (!search) return true;
  fs::DirEntry entry;
  while (search->Next(entry)) {
    if (entry.name == name) return true;
  }
  return false;
}

// The fact of `file`, as far as its paths tell it.
FileFact FactOf(std::size_t index, const PassFile& file, std::size_t relative_at) {
  return FileFact{index, file.source, file.destination, std::string_view(file.source).substr(relative_at),
                  file.prepared};
}

Decision DecisionOf(const PassFile& file) {
  // A destination file that is not replaced was as new or newer; one of
  // another spelling in the way failed the file before the decision.
  if (file.replaced) return file.copy || file.error != 0 ? Decision::kUpdate : Decision::kNotNewer;
  return Decision::kNew;
}

}  // namespace

int UpdateCore::MakeFolderOf(const std::string& destination, PathList::FolderIndex source_folder,
                             PassThread& thread) {
  if (!dest_folder_) return dest_folder_error_;
  // Below the root, without a trailing separator; the root itself exists.
  const std::string_view folder = WithoutTrailingSeparator(fs::ParentPart(destination).substr(dest_prefix_size_));
  if (folder.empty()) return thread.destination.error;
  // The missing folders, innermost first, up to the first that opens below
  // the root (or the root itself).
  std::vector<std::size_t> ends{folder.size()};
  std::unique_ptr<fs::Folder> parent;
  for (std::string_view above = WithoutTrailingSeparator(fs::ParentPart(folder)); !above.empty();
       above = WithoutTrailingSeparator(fs::ParentPart(above))) {
    int error = 0;
    parent = fs_.OpenFolderBeneath(*dest_folder_, std::string(above), error);
    if (parent) break;
    if (!fs::IsNotFound(error)) return error;
    ends.push_back(above.size());
  }
  // The source folder of each, found up the chain of the file's own by the
  // length of its path below the root (kNoFolder: none in the list, as for
  // a list made of whole prefixes).
  std::vector<PathList::FolderIndex> sources(ends.size(), PathList::kNoFolder);
  PathList::FolderIndex at = source_folder;
  std::size_t at_size = folder.size() + 1;  // of at's prefix below the root, with its separator
  for (std::size_t i = 0; i < ends.size(); ++i) {
    while (at != PathList::kNoFolder && at_size > ends[i] + 1) {
      const std::size_t part = source_files_.PartSizeOf(at);
      if (part > at_size) {
        at = PathList::kNoFolder;
        break;
      }
      at_size -= part;
      at = source_files_.ParentOf(at);
    }
    if (at != PathList::kNoFolder && at_size == ends[i] + 1) sources[i] = at;
  }
  // Each made in the folder above it, outermost first; the first that
  // cannot be made stops the rest, and its error is the copy's. A folder
  // is claimed before it is made, so that a thread that finds it there
  // meanwhile waits to learn whether the pass made it (FolderMadeByPass).
  for (std::size_t i = ends.size(); i-- > 0;) {
    const fs::Folder& in = parent ? *parent : *dest_folder_;
    const std::string_view path = folder.substr(0, ends[i]);
    const std::string name(path.substr(fs::ParentPart(path).size()));
    std::atomic<std::uint8_t>* state = sources[i] != PathList::kNoFolder ? &made_folders_[sources[i]] : nullptr;
    // Claimed here, or known once another thread's making of it has ended
    // (a thread that failed to make it leaves it to the next).
    bool claimed = false;
    while (state) {
      std::uint8_t now = kFolderUnknown;
      if (state->compare_exchange_strong(now, kFolderBeingMade)) {
        claimed = true;
        break;
      }
      if (now != kFolderBeingMade) break;
      FolderMadeByPass(*state);
    }
    const int error = fs_.MakeFolderAt(in, name);
    if (claimed) {
      // Made here; there already (someone else's); or not made, and the
      // next thread to need it tries again.
      state->store(error == 0 ? kFolderMade : error == fs::kExistsCode ? kFolderThere : kFolderUnknown,
                   std::memory_order_release);
    }
    // Something there already: made meanwhile by another thread of the
    // pass, or by someone else, and opened as any folder below.
    if (error != 0 && error != fs::kExistsCode) return error;
    thread.destination.made = error == 0 || (state && FolderMadeByPass(*state));
    int open_error = 0;
    std::unique_ptr<fs::Folder> made = fs_.OpenFolderBeneath(in, name, open_error);
    // A file there (or a link to nothing): the copy into it could not be.
    if (!made) return error == fs::kExistsCode && fs::IsNotFound(open_error) ? fs::kNotFolderCode : open_error;
    parent = std::move(made);
  }
  thread.destination.open = std::move(parent);
  thread.destination.error = 0;
  return 0;
}

fs::Look UpdateCore::LookInFolder(const std::string& path, PassThread::LookFolder& folder, std::string& name) {
  const std::string_view parent = fs::ParentPart(path);
  if (parent.empty()) {
    // No folder to hold open; none of an earlier file stays in use.
    folder = PassThread::LookFolder{};
    return fs_.Info(path);
  }
  if (!folder.tried || parent != folder.path) {
    folder.path.assign(parent);
    folder.tried = true;
    folder.error = 0;
    folder.open = fs_.OpenFolder(folder.path, folder.error);
  }
  // A folder that cannot be opened (missing, or no folder): the look by
  // path tells which of those, as for any file.
  if (!folder.open) return fs_.Info(path);
  name.assign(path, parent.size());
  return fs_.InfoAt(*folder.open, name);
}

fs::Look UpdateCore::LookInDestination(const std::string& path, PassThread& thread, bool look) {
  PassThread::LookFolder& folder = thread.destination;
  const std::string_view parent = fs::ParentPart(path);
  if (!folder.tried || parent != folder.path) {
    folder.path.assign(parent);
    folder.tried = true;
    folder.made = false;
    folder.error = dest_folder_error_;
    folder.open.reset();
    if (dest_folder_) {
      const std::string relative(WithoutTrailingSeparator(parent.substr(dest_prefix_size_)));
      folder.open = fs_.OpenFolderBeneath(*dest_folder_, relative, folder.error);
    }
  }
  thread.name.assign(path, parent.size());
  if (folder.open) return look ? fs_.InfoAt(*folder.open, thread.name) : fs::Look::Missing(0);
  // Nothing there when a folder on the way is missing or a file; else
  // nothing is known.
  if (fs::IsNotFound(folder.error) || folder.error == fs::kNotFolderCode) return fs::Look::Missing(folder.error);
  return fs::Look::Failed(folder.error);
}

bool UpdateCore::DestinationWideCopyFailure(int error) {
  if (!fs::IsDestinationWide(error)) return false;
  if (fs::IsWriteFailure(error)) return true;
  // A device or a share gone gives the same codes to a read of the source
  // (a bad sector of the source disk) as to a write: the destination is
  // gone when its root can no longer be looked at as a folder.
  const fs::Look root = fs_.Info(dest_root_);
  return !root || !root->is_directory;
}

void UpdateCore::HandleFile(PassFile& file, PassThread& thread, const fs::CopyProgress& progress,
                          WrittenNames& written, PassPlan& plan, int thread_number) {
  file.destination_wide = false;
  // One look at the destination serves both the folder test and the
  // decision: where the destination path exists, its folder does too, so
  // the folder is made only for a destination that is missing. A pass over
  // an up-to-date tree costs two looks per file, one on each side.
  // Both looks are relative to the file's folder, which the files before it
  // mostly share: no path is resolved again from its root.
  //
  // In a folder this pass made, nothing is there but what the pass put
  // there: no look (on a network share, a round trip less per file), and
  // the copy refuses any name that appears meanwhile. A name that another
  // spelling written by this run may stand in for is looked at as ever.
  const PathList::FolderIndex source_folder = source_files_.FolderOf(file.index);
  // Asked once at most, and only where it decides something: the written
  // names are behind a lock that every thread's copies take.
  std::optional<bool> other_spelling_found;
  const auto other_spelling = [&] {
    if (!other_spelling_found) other_spelling_found = written.OtherSpelling(file.source);
    return *other_spelling_found;
  };
  const auto made_by_pass = [&] {
    return !options_.dry_run &&
           ((made_root_ && fs::ParentPart(file.destination).size() == dest_prefix_size_) ||
            FolderMadeByPass(made_folders_[source_folder])) &&
           !other_spelling();
  };
  bool in_made_folder = made_by_pass();
  fs::Look existing = LookInDestination(file.destination, thread, /*look=*/false);
  // A folder found there may have been made by another thread of the pass
  // while this one opened it: asked again before the look (a folder is
  // claimed before it is made, so the answer is known by then).
  if (thread.destination.open && !in_made_folder) {
    in_made_folder = made_by_pass();
    if (!in_made_folder) existing = fs_.InfoAt(*thread.destination.open, thread.name);
  }
  // A folder on the way is a link that leads outside the destination:
  // nothing is made or written there (nor would be in a dry run), and the
  // link stays as it is.
  if (thread.destination.error == fs::kOutsideCode) {
    file.error = fs::kOutsideCode;
    return;
  }
  int folder_error = 0;
  // After a stop the copy fails at once; no folder is made for it.
  // A folder held open exists; one that failed otherwise than missing
  // fails the copy with its error.
  if (!existing && !options_.dry_run && !pass_ended_.load() && !thread.destination.open &&
      fs::IsNotFound(thread.destination.error)) {
    // Made, or made meanwhile (by this pass's other threads too): held
    // open for this file's copy and the next files' looks. Every folder
    // made on the way counts as made by the pass.
    folder_error = MakeFolderOf(file.destination, source_folder, thread);
    if (folder_error == 0 && !in_made_folder) in_made_folder = made_by_pass();
  }
  // Nothing was there (the folder is new, or its look found nothing),
  // unless the file's copy is to stand in for another spelling.
  const bool new_name = in_made_folder || (thread.destination.made && !other_spelling());
  const fs::Look source_info = LookInFolder(file.source, thread.source, thread.name);
  file.size = source_info ? source_info->size : -1;
  file.replaced = existing && !existing->is_directory;
  if (file.replaced) {
    // A file of another spelling, written by this run, that a
    // case-insensitive destination has put in this name's place: the first
    // one stays, this one is named.
    if (other_spelling()) {
      const std::string_view name = std::string_view(file.source).substr(fs::ParentPart(file.source).size());
      if (!ListsExactly(fs_, std::string(fs::ParentPart(file.destination)), name)) {
        file.error = fs::kExistsCode;
        return;
      }
    }
    const std::int32_t source_stamp = StampOfInfo(source_info);
    const std::int32_t dest_stamp = StampOfInfo(existing);
    const std::int32_t newer = StampDifference(source_stamp, dest_stamp);
    // A copy keeps its source's time, so a destination in the source's own
    // slot whose size differs is a copy cut short (a crash, a pulled drive
    // before its data reached the disk): copied again. A newer destination
    // stays whatever its size.
    const bool torn = newer == 0 && source_stamp != -1 && source_info->size >= 0 && existing->size >= 0 &&
                      source_info->size != existing->size;
    file.copy = newer > 0 || torn;
  } else {
    // Missing, or a folder in the way (the copy then fails and says so).
    file.copy = true;
  }
  if (!file.copy) return;
  if (options_.dry_run) {
    // What the run would meet, in the order it meets it: a file where one
    // of the destination's folders should be (the folder is made before
    // the copy), the source as the copy opens it, then a folder in the
    // destination's place.
    if (!existing && existing.error == fs::kNotFolderCode) {
      file.error = fs::kNotFolderCode;
    } else {
      file.error = thread.source.open ? fs_.CheckReadableAt(*thread.source.open, thread.name)
                                      : fs_.CheckReadable(file.source);
      if (file.error == 0 && existing && existing->is_directory) file.error = fs::kIsFolderCode;
    }
    file.copied = file.error == 0;
    return;
  }
  // The rest of a run of big files goes to other threads meanwhile.
  plan.Sized(file, thread_number);
  if (folder_error != 0) {
    file.error = folder_error;
    file.destination_wide = fs::IsDestinationWide(folder_error);
  } else if (!thread.destination.open) {
    // Nowhere to write to: no destination is written by path.
    file.error = pass_ended_.load() ? fs::kCancelledCode : thread.destination.error;
    file.destination_wide = fs::IsDestinationWide(file.error);
  } else if (!thread.source.open) {
    file.error = thread.source.error != 0 ? thread.source.error : fs::kIoCode;
  } else if (new_name) {
    // A name that has appeared meanwhile stays, and fails the copy.
    file.error = fs_.CopyNewFileAt(*thread.source.open, *thread.destination.open, thread.name, progress,
                                   &CancelCopy, write_back_);
  } else if (write_back_ != nullptr) {
    // Both folders open (and the name set by the looks): the copy resolves
    // no path again either.
    file.error = fs_.CopyFileAtFlushed(*thread.source.open, *thread.destination.open, thread.name, progress,
                                       &CancelCopy, *write_back_);
  } else {
    file.error = fs_.CopyFileAt(*thread.source.open, *thread.destination.open, thread.name, progress, &CancelCopy);
  }
  if (thread.destination.open && thread.source.open && folder_error == 0) {
    file.destination_wide = DestinationWideCopyFailure(file.error);
  }
  file.copied = file.error == 0;
  if (file.copied) {
    written.Add(file.index, file.source);
    copied_any_.store(true, std::memory_order_relaxed);
  }
}

void UpdateCore::UpdatePass(UpdateFacts& facts, FilePreparer* preparer) {
  CancelCopy.store(0);
  // As the constructor: its own folder only, and nothing for an empty path.
  if (!options_.dry_run && !dest_root_.empty() && !fs_.FolderExists(dest_root_) && fs_.MakeFolder(dest_root_) == 0) {
    made_root_ = true;
  }
  made_folders_ = std::make_unique<std::atomic<std::uint8_t>[]>(source_files_.FolderCount());
  // The root as given, its links followed, resolved this once; the pass
  // reaches every destination folder from it.
  dest_folder_error_ = 0;
  dest_folder_ = fs_.OpenFolder(dest_root_, dest_folder_error_);
  dest_prefix_size_ = fs::WithTrailingSeparator(dest_root_).size();
  const bool flush = options_.flush && !options_.dry_run;
  std::unique_ptr<fs::WriteBack> write_back;
  int write_back_error = 0;
  if (flush) write_back = fs_.OpenWriteBack(dest_root_, write_back_error);
  write_back_ = write_back.get();
  copied_any_.store(false);

  const std::size_t count = source_files_.Count();
  // A destination that is not there yet (a dry run's) is taken for local.
  const int workers = PassWorkers(PassThreads, count, !dest_folder_ || fs_.OnLocalDisk(*dest_folder_));
  std::vector<PassThread> threads(static_cast<std::size_t>(workers) + 1);
  WrittenNames written(source_files_);
  const std::string source_prefix = fs::WithTrailingSeparator(source_root_);
  // The copies that succeeded, counted by the thread that made them (so
  // that those a stop leaves untold count too), each on a line of its own.
  struct alignas(64) Tally {
    std::uint64_t copied = 0, bytes = 0, added = 0;
  };
  std::vector<Tally> tallies(threads.size());
  std::uint64_t told_copied = 0;  // copies told by FileFinished
  int ended_by = 0;  // the failure of the destination as a whole that ended the pass
  PassPlan::Prepare prepare;
  PassPlan::ThreadEnd thread_end;
  if (preparer) {
    preparer->Begin(static_cast<int>(threads.size()));
    prepare = [preparer](PassFile& file, int thread) {
      preparer->Prepare(file.source, file.destination, file.prepared, thread);
    };
    thread_end = [preparer](int thread) { preparer->End(thread); };
  }
  {
    // Set before the first turn, and so before any file is handled.
    PassPlan* plan_of_handler = nullptr;
    PassPlan plan(
        source_files_, source_prefix, fs::WithTrailingSeparator(dest_root_), workers,
        [&](PassFile& file, int thread, const fs::CopyProgress& progress) {
          HandleFile(file, threads[static_cast<std::size_t>(thread)], progress, written, *plan_of_handler, thread);
          if (file.copied) {
            Tally& tally = tallies[static_cast<std::size_t>(thread)];
            ++tally.copied;
            if (!file.replaced) ++tally.added;
            tally.bytes += static_cast<std::uint64_t>(std::max<std::int64_t>(file.size, 0));
          }
        },
        std::move(prepare), std::move(thread_end), pass_ended_);
    plan_of_handler = &plan;

    // The file at its turn and its copy's last report, for the relay.
    const PassFile* turn = nullptr;
    std::size_t index = 0;
    std::int64_t bytes_total = -1, bytes_copied = 0;
    const PassPlan::Relay relay = [&](std::int64_t total, std::int64_t so_far) {
      bytes_total = total;
      bytes_copied = so_far;
      FileFact fact = FactOf(index, *turn, source_prefix.size());
      fact.bytes_total = total;
      fact.bytes_copied = so_far;
      facts.FileProgress(fact);
    };

    for (std::size_t i = 0; i < count; ++i) {
      if (pass_ended_.load()) break;
      turn = &plan.Turn(i);
      index = i;
      bytes_total = -1;
      bytes_copied = 0;
      facts.FileStarted(FactOf(i, *turn, source_prefix.size()));
      const PassFile& file = plan.Take(i, relay);
      FileFact fact = FactOf(i, *turn, source_prefix.size());
      fact.bytes_total = bytes_total;
      fact.bytes_copied = bytes_copied;
      fact.decision = DecisionOf(file);
      fact.size = file.size;
      fact.copied = file.copied;
      fact.error = file.error;
      ++totals_.finished;
      // A failed update of an older copy is told like any failed copy: a
      // silent failure would leave a stale backup that looks current.
      if (file.error != 0) ++totals_.failed;
      if (file.copied) ++told_copied;
      fact.destination_wide = file.destination_wide;
      facts.FileFinished(fact);
      if (file.destination_wide) {
        // Every copy after it would fail alike: the workers start no other
        // file, and the copies they are in are abandoned.
        ended_by = file.error;
        CancelCopy.store(1);
        pass_ended_.store(true);
      }
    }
  }  // the workers are gone before the end
  dest_folder_.reset();
  for (const Tally& tally : tallies) {
    totals_.copied += tally.copied;
    totals_.copied_bytes += tally.bytes;
    totals_.added += tally.added;
  }
  // What the workers copied ahead of the failure stands in the destination;
  // the rest was not tried (or failed ahead, as the told file did).
  const std::uint64_t left = count - totals_.finished - (totals_.copied - told_copied);
  if (ended_by != 0 && left > 0) {
    totals_.ended_by = ended_by;
    totals_.not_tried = left;
    facts.FilesNotTried(left, ended_by);
  }

  write_back_ = nullptr;
  if (flush && copied_any_.load()) {
    facts.FlushStarted();
    // Without a write-back nothing was handed to the device: the data may
    // not be there, and the root's error says why.
    totals_.flush_error = write_back ? fs_.Flush(*write_back) : write_back_error;
    facts.FlushFinished(totals_.flush_error);
  }
  write_back.reset();
  if (preparer) preparer->End(0);
  facts.RunFinished(totals_);
}

}  // namespace replivo
