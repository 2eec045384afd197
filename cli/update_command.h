// One run of replivo-update once its command line has been understood: the
// two folders checked (a SOURCE that is not a folder, a DEST that cannot be
// one: one message and exit 2), one engine over them, its events bound to
// the chosen output, the pass, and the summary.
//
//   UpdateCommand command(options, console, terminal_width);
//   watcher = ... [&](int signal) { command.Interrupt(signal); } ...
//   return command.Execute();
//
// Output:
// - events: one line per engine event on stdout (OnFlush too: "flush"),
//   nothing else (not even the summary). Stop fires OnEnd on the interrupting thread; the Console keeps
//   the two threads' lines apart.
// - otherwise: error lines on stderr as they come (messages.h); "new PATH" /
//   "update PATH" on stdout for each file copied (verbose) or that would be
//   (dry run); on a terminal a live progress line, redrawn at most 20 times
//   a second, that says when the copies are being flushed; at the end a
//   summary on stdout. Quiet leaves the error lines only.
//
// A stop reaches the walk through the disk layer (CountingFileSystem::Shut),
// so a signal during the inventory of a large tree ends it at once.
//
// Threads: Execute runs the engine on the calling thread; Interrupt may be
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

#include "cli/console.h"
#include "cli/counting_file_system.h"
#include "cli/exclude_filter.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "engine/replivo.h"
#include "platform/fs/file_system.h"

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

class UpdateCommand {
 public:
  using Clock = std::chrono::steady_clock;

  // `terminal_width` gives the terminal's columns whenever the live line is
  // drawn (the window may be resized meanwhile); used only when the console
  // is live. `disk` is where the engine copies; it must outlive the command.
  UpdateCommand(Options options, Console& console, std::function<int()> terminal_width,
                fs::FileSystem& disk = fs::Default());

  // The run; returns the exit status. Call once.
  int Execute();

  // Stops the pass as the engine's Stop does: the copy in progress is
  // abandoned, the pass ends, and Execute returns 128 + `signal`. Before the
  // engine exists, the stop is kept and made as soon as it does; after the
  // pass it does nothing. Only the first call counts.
  void Interrupt(int signal);

  const RunTotals& totals() const { return totals_; }

 private:
  void BindEvents(TReplivo& engine);
  void BindEventStream(TReplivo& engine);
  void BindLiveLine(TReplivo& engine);
  // Draws the live line when the last drawing is old enough, or always when
  // `force`. Pass thread only.
  void DrawLiveLine(const TReplivo& engine, bool force);
  // Counts an error line; false for the empty one the engine fires when it
  // is destroyed, which is no error.
  bool CountError(const std::string& line);
  // The engine's error line as the command's own, on stderr.
  void ReportError(const TReplivo& engine, const std::string& line);
  // A file copied (or, in a dry run, to be copied).
  void FileCopied(const std::string& source, bool replaced, std::int64_t size);

  const Options options_;
  Console& console_;
  const std::function<int()> terminal_width_;
  CountingFileSystem disk_;
  ExcludeFilter exclude_;
  const std::string source_prefix_;  // SOURCE and DEST with their separator
  const std::string dest_prefix_;
  const bool list_files_;            // "new PATH" / "update PATH" lines
  RunTotals totals_;
  std::atomic<std::uint64_t> errors_{0};

  // Guards engine_, stop_signal_ and finished_ between Execute and Interrupt.
  std::mutex engine_mutex_;
  TReplivo* engine_ = nullptr;
  int stop_signal_ = 0;
  bool finished_ = false;

  // Touched by the pass thread only.
  std::uint64_t would_copy_files_ = 0;  // a dry run's figures
  std::uint64_t would_copy_bytes_ = 0;
  std::size_t unread_reported_ = 0;     // of the engine's UnreadFolders
  std::string destination_;             // scratch for the error lines

  // The live line's state; touched by the pass thread only.
  RateMeter rate_;
  Clock::time_point pass_start_{};
  Clock::time_point last_draw_{};
  bool drawn_ = false;
  std::int32_t overall_ = 0;
  std::size_t handled_ = 0;
  std::int32_t file_percent_ = 0;
  std::string current_;
  bool flushing_ = false;
  std::optional<Clock::time_point> flush_start_;  // set on the pass thread as the flush begins
};

}  // namespace replivo::cli
