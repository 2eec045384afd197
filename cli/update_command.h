// One run of replivo-update once its command line has been understood: one
// engine over SOURCE and DEST, its events bound to the chosen output, the
// pass, and the summary.
//
//   UpdateCommand command(options, console, terminal_width);
//   watcher = ... [&](int signal) { command.Interrupt(signal); } ...
//   return command.Execute();
//
// Output:
// - events: one line per engine event on stdout, nothing else (not even the
//   summary). Stop fires OnEnd on the interrupting thread; the Console keeps
//   the two threads' lines apart.
// - otherwise: error lines on stderr as they come; on a terminal a live
//   progress line, redrawn at most 20 times a second; at the end a summary
//   on stdout.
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
#include <string>

#include "cli/console.h"
#include "cli/counting_file_system.h"
#include "cli/options.h"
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
  int signal = 0;  // the signal that stopped the pass; 0 when none did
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

  const Options options_;
  Console& console_;
  const std::function<int()> terminal_width_;
  CountingFileSystem disk_;
  RunTotals totals_;
  std::atomic<std::uint64_t> errors_{0};

  // Guards engine_, stop_signal_ and finished_ between Execute and Interrupt.
  std::mutex engine_mutex_;
  TReplivo* engine_ = nullptr;
  int stop_signal_ = 0;
  bool finished_ = false;

  // The live line's state; touched by the pass thread only.
  Clock::time_point pass_start_{};
  Clock::time_point last_draw_{};
  bool drawn_ = false;
  std::int32_t overall_ = 0;
  std::size_t handled_ = 0;
  std::int32_t file_percent_ = 0;
  std::string current_;
};

}  // namespace replivo::cli
