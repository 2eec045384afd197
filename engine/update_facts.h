// What the update core tells of a run as it goes: facts, not texts. A
// presenter (the window's TReplivo, the terminal command) turns them into
// whatever it shows; nothing here is formatted, measured or shown.
//
// A run tells, on the thread that runs it and in this order:
//
//   RunStarted
//   FolderUnread        for each source folder the walk could not list, in walk order
//   for each file of the pass, in walk order, until the end, a stop, or a
//   failure of the destination as a whole:
//     FileStarted       at its turn: its index and paths
//     FileProgress      for each report of its copy, in their order (none for
//                       an empty file, none when nothing is copied)
//     FileFinished      what was decided and done
//   FilesNotTried       when a failure of the destination as a whole ended
//                       the pass with files left: how many, and the code
//   FlushStarted        in a pass that flushes (UpdateOptions::flush) and
//   FlushFinished       copied something: the wait for the data to reach
//                       the disk, and how it ended
//   RunFinished         the totals
//
// The copies themselves may run ahead on worker threads; their reports are
// handed on at the file's turn (pass_plan.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace replivo {

// What the newer-than rule made of a file.
enum class Decision : std::uint8_t {
  kNew,       // no destination file (or a folder in its place): copied
  kUpdate,    // an older destination file, replaced; also a file of another spelling in the way
  kNotNewer,  // the destination file is as new or newer (or the source is gone): left alone
};

// One file of the pass, as far as it is known at the moment it is told.
// Handed by reference for the span of one call; its strings belong to the
// pass.
struct FileFact {
  std::size_t index;                // in the core's SourceFiles
  const std::string& source;       // full paths
  const std::string& destination;
  std::string_view relative;       // the source path below the source root
  // What the preparer (FilePreparer) made for the file; empty without one.
  const std::string& prepared;

  // The copy's last report: its total and the bytes copied so far (-1 and 0
  // until it reports). Told by FileProgress, and kept for FileFinished.
  std::int64_t bytes_total = -1;
  std::int64_t bytes_copied = 0;

  // Known at FileFinished.
  Decision decision = Decision::kNew;
  std::int64_t size = -1;  // of the source as the pass looked at it; -1: unknown
  bool copied = false;     // the outcome: copied (in a dry run: would be)
  int error = 0;           // the outcome: the failure's code; 0: none
  // The failure is one of the destination as a whole (fs::IsDestinationWide)
  // and on the destination's side (its folder could not be made or opened,
  // or the copy's write failed: a source whose read failed with EIO is one
  // file's failure): the pass tries no file after this one.
  bool destination_wide = false;
};

// The end of a run.
struct PassTotals {
  std::size_t finished = 0;        // files told by FileFinished: all of them, unless a stop came first
  std::uint64_t failed = 0;        // of those, the ones with an error
  std::size_t unread_folders = 0;  // told by FolderUnread
  // Every copy that succeeded (in a dry run: would), and the sizes of their
  // sources. After a stop this includes the files the workers copied ahead
  // and the pass did not tell, since they stand in the destination.
  std::uint64_t copied = 0;
  std::uint64_t copied_bytes = 0;
  std::uint64_t added = 0;  // of the copies, those of new files (no updates)
  int flush_error = 0;  // as FlushFinished told it; 0: none, or no flush
  // As FilesNotTried told it: the code of the failure of the destination as
  // a whole that ended the pass, and the files of the pass neither told nor
  // copied; 0 and 0 for a pass that was not ended so.
  int ended_by = 0;
  std::uint64_t not_tried = 0;

  // Each failure told: the folders that could not be listed, the files, the
  // files not tried, the flush.
  std::uint64_t errors() const {
    return failed + unread_folders + (ended_by != 0 ? 1 : 0) + (flush_error != 0 ? 1 : 0);
  }
};

// Receives the facts of a run (see above). Every call comes on the thread of
// the run, in the order above; a receiver overrides what it wants.
class UpdateFacts {
 public:
  virtual ~UpdateFacts() = default;

  virtual void RunStarted() {}
  // A source folder that could not be listed, as UpdateCore::UnreadFolders spells it.
  virtual void FolderUnread(const std::string& /*folder*/, int /*code*/) {}
  virtual void FileStarted(const FileFact& /*file*/) {}
  virtual void FileProgress(const FileFact& /*file*/) {}
  virtual void FileFinished(const FileFact& /*file*/) {}
  // After the FileFinished of a file whose failure is destination_wide, when
  // files are left: `count` files that the pass did not try (the workers'
  // copies ahead that succeeded stay, and count in the totals), and that
  // file's code.
  virtual void FilesNotTried(std::uint64_t /*count*/, int /*error*/) {}
  virtual void FlushStarted() {}
  // 0, or the error that kept the data of the copies from being made
  // durable, about the whole destination (UpdateCore::DestRoot).
  virtual void FlushFinished(int /*error*/) {}
  virtual void RunFinished(const PassTotals& /*totals*/) {}
};

// Makes something for each file ahead of its turn, on the pass's threads,
// so that the run's own thread has only to hand it on (the window's from/to
// text: measuring it on one thread would hold up the pass). The pass's
// threads are numbered 0 (the run's own) to threads - 1.
class FilePreparer {
 public:
  virtual ~FilePreparer() = default;

  // On the run's thread, before any Prepare.
  virtual void Begin(int threads) = 0;
  // On the pass's thread `thread`, once the file's paths are known and before
  // its turn; what is written into `prepared` comes with the file's facts.
  virtual void Prepare(const std::string& source, const std::string& destination, std::string& prepared,
                       int thread) = 0;
  // On each thread as it is done preparing (the workers as they end, thread 0
  // last), for what Prepare keeps per thread and must let go there. Before
  // RunFinished.
  virtual void End(int thread) = 0;
};

}  // namespace replivo
