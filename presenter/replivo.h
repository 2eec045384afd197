// TReplivo (unit KOLReplivo), the update engine as its owners see it: the
// update core (engine/update_core.h) with the events, the from/to and
// error-line texts and the per cents the window's scheme is fed with, made
// from the core's facts.
//
// One engine serves one run: construction takes the inventory of both trees
// (the core's), the owner binds the events and sets NameWidth, then calls
// Run once.
//
// Threads: construction, Run and destruction run on the owner's thread, and
// every event they fire fires there. Stop may be called from any thread at
// any time after construction; it fires OnEnd on the calling thread. The
// core looks at and copies files on worker threads of its own; the from/to
// texts are made there too, ahead of their turn, each thread measuring with
// a context of its own from the host. The events still come in walk order,
// on the thread of Run, and the host's pending messages are processed there
// between the chunks of a copy.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/path_list.h"
#include "engine/update_core.h"
#include "engine/update_facts.h"
#include "platform/fs/file_system.h"
#include "platform/host/host.h"
#include "presenter/event.h"

namespace replivo {

class TReplivo final : private UpdateFacts {
 private:
  UpdateCore core_;  // first: the public flags below are its own

 public:
  using Options = UpdateOptions;

  // The core's construction: makes sure the destination root exists (not in
  // a dry run), then takes the inventory. Fires nothing. Both disk and host
  // must outlive the engine.
  TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system = fs::Default(),
           host::Host& host = host::Current(), Options options = {});
  // Fires OnError with an empty string when assigned.
  ~TReplivo() override;

  TReplivo(const TReplivo&) = delete;
  TReplivo& operator=(const TReplivo&) = delete;

  // OnStart, an error line for each of UnreadFolders, then the update pass
  // over SourceFiles; returns when it has ended.
  void Run();
  // Abandons the copy in progress, ends the pass at its next file, fires OnEnd.
  void Stop();

  const PathList& SourceFiles() const { return core_.SourceFiles(); }
  // The number of files in the destination tree (0 when the source root
  // could not be listed, which leaves the destination unwalked).
  std::size_t DestFileCount() const { return core_.DestFileCount(); }
  // The source folders whose listing failed, in walk order, with the error
  // code; the root as given, the others without a trailing separator. A
  // walk ended by a stop records nothing past it.
  const std::vector<std::pair<std::string, int>>& UnreadFolders() const { return core_.UnreadFolders(); }
  const std::string& SourceRoot() const { return core_.SourceRoot(); }
  const std::string& DestRoot() const { return core_.DestRoot(); }
  // What the run did, once Run has returned.
  const PassTotals& Totals() const { return core_.Totals(); }

  std::atomic<std::int32_t>& CancelCopy = core_.CancelCopy;
  std::atomic<bool>& Stopped = core_.Stopped;

  Event<std::int32_t> OnCopyProgress;  // per cent of the file being copied
  Event<std::int32_t> OnProgress;      // per cent of the files started
  Event<> OnStart;
  Event<> OnEnd;
  // Fired on the pass's thread at the run's end, before OnEnd: the run's
  // totals, the copies that a stop or an early end left untold included.
  Event<const PassTotals&> OnTotals;
  // Fired on the pass's thread as the flush begins (Options::flush), after
  // the last file's events and before the end events.
  Event<> OnFlush;
  // One error line per unread folder, per failed copy, for the files not
  // tried after a failure of the destination as a whole (NotTriedLine), and
  // for a failed flush (on the destination root).
  Event<const std::string&> OnError;
  Event<const std::string&> OnFileNames;  // "From - ...\r\nTo - ..."
  // Fired on the pass's thread at the file's turn, after its progress and from/to events: for every file whose copy
  // succeeded, and in a dry run for every file that would be copied. `replaced` is true when a destination file was
  // there before (an update), `size` the source's size in bytes (-1 when unknown).
  Event<const std::string& /*source*/, bool /*replaced*/, std::int64_t /*size*/> OnCopied;

  // The width of OnFileNames' text. Where the host measures (pixels, a
  // window's label), each line fits it: its "From - " or "To - " and the path
  // shortened to what is left. Without a measurer (characters) each path is
  // shortened to it on its own.
  std::int32_t NameWidth = 0;
  // Threads that look at and copy the files of the pass; 0: as the core
  // chooses by the destination (UpdateCore::PassThreads: 8 on a local disk,
  // 32 on a network share). With 1 the pass handles every file in turn.
  std::int32_t PassThreads = 0;

 private:
  void RunStarted() override;
  void FolderUnread(const std::string& folder, int code) override;
  void FileStarted(const FileFact& file) override;
  void FileProgress(const FileFact& file) override;
  void FileFinished(const FileFact& file) override;
  void FilesNotTried(std::uint64_t count, int error) override;
  void FlushStarted() override;
  void FlushFinished(int error) override;
  void RunFinished(const PassTotals& totals) override;
  // The relay behind every copy's progress report.
  void CopyProgress(std::int64_t total, std::int64_t copied);
  void ReportError(int code, const std::string& source);

  host::Host& host_;
  bool show_names_ = false;        // OnFileNames was bound when Run began
  std::int64_t last_progress_ = -1;  // the last OnProgress of the pass; none yet
};

}  // namespace replivo
