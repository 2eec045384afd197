// One run of replivo-update once its command line has been understood: the
// --exclude-from files read, the two folders checked (a pattern file that
// cannot be read, a SOURCE that is not a folder, a DEST that cannot be one
// or whose parent folder is missing: one message and exit 2), one update
// core over them, its facts turned into the chosen output, the pass, and
// the summary. Everything it reads and writes goes through `disk`.
//
//   UpdateCommand command(options, console, terminal_width);
//   watcher = ... [&](int signal) { command.Interrupt(signal); } ...
//   return command.Execute();
//
// Output:
// - events: one line per event of the engine's presenter (TReplivo) on
//   stdout (OnFlush too: "flush"), nothing else (not even the summary).
//   Stop fires OnEnd on the interrupting thread; the Console keeps the two
//   threads' lines apart.
// - otherwise the core's facts, read directly: error lines on stderr as they
//   come (messages.h); "new PATH" / "update PATH" on stdout for each file
//   copied (verbose) or that would be (dry run); on a terminal a live
//   progress line by bytes, redrawn at most 20 times a second, that says
//   when the copies are being flushed, with the source sizes looked up
//   ahead of the pass for its total (source_sizes.h); at the end a summary
//   on stdout from the core's totals. Quiet leaves the error lines only.
//
// A stop reaches the walk through the disk layer (StopFileSystem::Shut),
// so a signal during the inventory of a large tree ends it at once.
//
// Threads: Execute runs the core on the calling thread; Interrupt may be
// called from any other thread at any time, before, during or after the
// pass.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "cli/exclude_filter.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "cli/source_sizes.h"
#include "cli/stop_file_system.h"
#include "engine/update_core.h"
#include "engine/update_facts.h"
#include "platform/fs/file_system.h"
#include "presenter/replivo.h"

namespace replivo::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitErrors = 1;
inline constexpr int kExitUsage = 2;

// What the command did, for the summary and the exit status.
struct RunTotals {
  std::size_t source_files = 0;
  std::size_t dest_files = 0;
  std::uint64_t files_copied = 0;
  std::uint64_t bytes_copied = 0;
  std::uint64_t errors = 0;
  double seconds = 0;
  std::optional<double> flush_seconds;  // the part of `seconds` the flush took; none when there was none
  int signal = 0;        // the signal that stopped the pass; 0 when none did
  bool dry_run = false;  // the files and bytes are those a run would copy
};

// The summary printed after the pass: lines separated by line feeds, with
// no line feed after the last.
std::string SummaryText(const RunTotals& totals);

// 0, 1, or 128 + the signal that stopped the pass.
int ExitStatus(const RunTotals& totals);

class UpdateCommand final : private UpdateFacts {
 public:
  using Clock = std::chrono::steady_clock;

  // `terminal_width` gives the terminal's columns whenever the live line is
  // drawn (the window may be resized meanwhile); used only when the console
  // is live. `disk` is where the core copies; it must outlive the command.
  UpdateCommand(Options options, Console& console, std::function<int()> terminal_width,
                fs::FileSystem& disk = fs::Default());

  // The run; returns the exit status. Call once.
  int Execute();

  // Stops the pass as the core's Stop does: the copy in progress is
  // abandoned, the pass ends, and Execute returns 128 + `signal`. Before the
  // core exists, the stop is kept and made as soon as it does; after the
  // pass it does nothing. Only the first call counts.
  void Interrupt(int signal);

  const RunTotals& totals() const { return totals_; }

 private:
  // Runs `run` with `stop` as the way Interrupt stops it, then takes the
  // signal that did; `stop` once at once when a signal came before.
  void RunStoppable(const std::function<void()>& stop, const std::function<void()>& run);
  // The run as the event stream: the presenter's events, one line each.
  void RunEventStream(UpdateOptions engine_options);
  void BindEventStream(TReplivo& engine);
  // The run with the core's facts read directly.
  void RunFacts(UpdateOptions engine_options);

  void RunStarted() override;
  void FolderUnread(const std::string& folder, int code) override;
  void FileStarted(const FileFact& file) override;
  void FileProgress(const FileFact& file) override;
  void FileFinished(const FileFact& file) override;
  void FilesNotTried(std::uint64_t count, int error) override;
  void FlushStarted() override;
  void FlushFinished(int error) override;

  // Draws the live line, with `current` as the current file's source path,
  // when the last drawing is old enough, or always when `force`. Pass thread
  // only.
  void DrawLiveLine(std::string_view current, bool force);

  const Options options_;
  Console& console_;
  const std::function<int()> terminal_width_;
  StopFileSystem disk_;
  ExcludeFilter exclude_;
  const bool list_files_;  // "new PATH" / "update PATH" lines
  const bool live_;        // the live line
  RunTotals totals_;
  std::string dest_root_;  // the core's, for the flush's error line

  // Guards stop_, stop_signal_ and finished_ between Execute and Interrupt.
  std::mutex engine_mutex_;
  std::function<void()> stop_;  // the running core's stop; empty when there is none
  int stop_signal_ = 0;
  bool finished_ = false;

  // The live line's state; touched by the pass thread only.
  RateMeter rate_;
  Clock::time_point pass_start_{};
  Clock::time_point last_draw_{};
  bool drawn_ = false;
  std::size_t total_ = 0;          // files in the source
  std::size_t handled_ = 0;        // files started
  std::size_t sized_ = 0;          // files finished
  std::uint64_t source_sized_ = 0;  // their source sizes
  std::int32_t file_percent_ = 0;  // of the current file
  std::uint64_t bytes_done_ = 0;   // of the files copied (or that would be) before the current one
  std::uint64_t size_current_ = 0;   // of the current file's copy, once it has told it; 0 before
  std::uint64_t bytes_current_ = 0;  // copied so far of the current file
  bool flushing_ = false;
  SourceSizes* sizes_ = nullptr;  // the scan ahead of the pass, while there is one
  // Set on the pass thread as the flush begins.
  std::optional<Clock::time_point> flush_start_;
};

}  // namespace replivo::cli
