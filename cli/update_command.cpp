#include "cli/update_command.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <utility>

#include "cli/destination.h"
#include "cli/event_text.h"
#include "cli/messages.h"
#include "cli/progress_line.h"
#include "cli/source_sizes.h"
#include "cli/terminal_safe.h"
#include "platform/host/host.h"
#include "presenter/copy_percent.h"

namespace replivo::cli {
namespace {

// At most about 20 drawings of the live line a second: a faster terminal
// line is unreadable and costs the pass time.
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef SIGHUP  // POSIX's; Windows has neither
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
#endif
    default:
      return "signal " + std::to_string(signal);
  }
}

double SecondsSince(UpdateCommand::Clock::time_point start) {
  return std::chrono::duration<double>(UpdateCommand::Clock::now() - start).count();
}

}  // namespace

std::string SummaryText(const RunTotals& totals) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", totals.seconds);
  std::string text = "Files found: " + std::to_string(totals.source_files) + " in source, " +
                     std::to_string(totals.dest_files) + " in destination\n";
  text += (totals.dry_run ? "Would copy:  " : "Copied:      ") + Counted(totals.files_copied, "file", "files") +
          ", " + FormatBytes(totals.bytes_copied) + " (" + Counted(totals.bytes_copied, "byte", "bytes") + ")\n";
  text += "Errors:      " + std::to_string(totals.errors) + "\n";
  text += "Time:        " + std::string(time);
  if (totals.flush_seconds) {
    std::snprintf(time, sizeof time, " (flush %.2f s)", *totals.flush_seconds);
    text += time;
  }
  if (totals.signal != 0) text += "\nStopped by " + SignalName(totals.signal);
  return text;
}

int ExitStatus(const RunTotals& totals) {
  if (totals.signal != 0) return 128 + totals.signal;
  return totals.errors == 0 ? kExitSuccess : kExitErrors;
}

UpdateCommand::UpdateCommand(Options options, Console& console, std::function<int()> terminal_width,
                             fs::FileSystem& disk)
    : options_(std::move(options)),
      console_(console),
      terminal_width_(std::move(terminal_width)),
      disk_(disk),
      list_files_(!options_.events && !options_.quiet && (options_.verbose || options_.dry_run)),
      live_(!options_.events && console_.live()) {
  for (const std::string& pattern : options_.exclude) exclude_.Add(pattern);
}

int UpdateCommand::Execute() {
  const Clock::time_point start = Clock::now();
  // Through the command's own disk, as everything else it reads.
  for (const std::string& file : options_.exclude_from) {
    std::vector<std::string> patterns;
    if (const int error = ReadPatternFile(disk_, file, patterns); error != 0) {
      console_.Err(PathRefusal(file, error));
      return kExitUsage;
    }
    for (const std::string& pattern : patterns) exclude_.Add(pattern);
  }
  // An empty path would be the current folder to some calls and the root to
  // others: it is no folder.
  if (options_.source.empty() || !disk_.FolderExists(options_.source)) {
    console_.Err(std::string(kProgramPrefix) + "No folder " + TerminalSafe(options_.source));
    return kExitUsage;
  }
  if (options_.dest.empty()) {
    console_.Err(std::string(kProgramPrefix) + "No folder ");
    return kExitUsage;
  }
  // Once, here, rather than once per source file in the pass. A stop that
  // came meanwhile refuses the folder; the run then ends as stopped.
  if (const int error = PrepareDestination(disk_, options_.dest, /*make=*/!options_.dry_run);
      error != 0 && !disk_.IsShut()) {
    console_.Err(fs::IsNotFound(error) ? MissingParentRefusal(options_.dest) : PathRefusal(options_.dest, error));
    return kExitUsage;
  }
  if (console_.live()) {
    // The inventory of a big tree takes a while; say what is going on.
    console_.Status(FitPath("Scanning " + options_.source, terminal_width_() - 1));
  }

  UpdateOptions engine_options;
  engine_options.dry_run = options_.dry_run;
  engine_options.flush = options_.flush;
  if (!exclude_.Empty()) {
    engine_options.exclude = [this](std::string_view relative, bool is_folder) {
      return exclude_.Matches(relative, is_folder);
    };
  }
  if (options_.events) {
    RunEventStream(std::move(engine_options));
  } else {
    RunFacts(std::move(engine_options));
  }

  totals_.dry_run = options_.dry_run;
  totals_.seconds = SecondsSince(start);
  if (!options_.events && !options_.quiet) {
    console_.ClearStatus();
    console_.Out(SummaryText(totals_));
  }
  return ExitStatus(totals_);
}

void UpdateCommand::Interrupt(int signal) {
  std::lock_guard lock(engine_mutex_);
  if (finished_ || stop_signal_ != 0) return;
  stop_signal_ = signal;
  disk_.Shut();
  if (stop_) stop_();
}

void UpdateCommand::RunStoppable(const std::function<void()>& stop, const std::function<void()>& run) {
  {
    std::lock_guard lock(engine_mutex_);
    stop_ = stop;
    // A signal that came during the inventory stops the pass before it
    // starts: it then handles no file and comes to its end.
    if (stop_signal_ != 0) stop_();
  }
  run();
  if (flush_start_) totals_.flush_seconds = SecondsSince(*flush_start_);
  std::lock_guard lock(engine_mutex_);
  stop_ = nullptr;
  finished_ = true;
  totals_.signal = stop_signal_;
}

void UpdateCommand::RunEventStream(UpdateOptions engine_options) {
  TReplivo engine(options_.source, options_.dest, disk_, host::Current(), std::move(engine_options));
  engine.NameWidth = options_.name_width;
  BindEventStream(engine);
  RunStoppable([&engine] { engine.Stop(); }, [&engine] { engine.Run(); });
  totals_.source_files = engine.SourceFiles().Count();
  totals_.dest_files = engine.DestFileCount();
  totals_.files_copied = engine.Totals().copied;
  totals_.bytes_copied = engine.Totals().copied_bytes;
  totals_.errors = engine.Totals().errors();
}  // the engine's end fires the empty OnError, which the stream shows

void UpdateCommand::BindEventStream(TReplivo& engine) {
  // On the pass thread, which then waits in the flush until its end events.
  engine.OnFlush.Bind([this] {
    flush_start_ = Clock::now();
    console_.Out("flush");
  });
  engine.OnStart.Bind([this] { console_.Out("start"); });
  engine.OnEnd.Bind([this] { console_.Out("end"); });
  engine.OnProgress.Bind([this](std::int32_t value) { console_.Out(NumberEventLine("progress", value)); });
  engine.OnCopyProgress.Bind(
      [this](std::int32_t value) { console_.Out(NumberEventLine("file-progress", value)); });
  engine.OnFileNames.Bind([this](const std::string& text) { console_.Out(TextEventLine("file-names", text)); });
  engine.OnError.Bind([this](const std::string& line) { console_.Out(TextEventLine("error", line)); });
}

void UpdateCommand::RunFacts(UpdateOptions engine_options) {
  UpdateCore core(options_.source, options_.dest, disk_, std::move(engine_options));
  total_ = core.SourceFiles().Count();
  dest_root_ = core.DestRoot();
  // Only the live line needs to know the sizes ahead; ended before the core.
  std::optional<SourceSizes> sizes;
  if (live_) sizes_ = &sizes.emplace(core.SourceFiles(), disk_);
  RunStoppable([&core] { core.Stop(); }, [this, &core] { core.Run(*this); });
  sizes_ = nullptr;
  totals_.source_files = core.SourceFiles().Count();
  totals_.dest_files = core.DestFileCount();
  totals_.files_copied = core.Totals().copied;
  totals_.bytes_copied = core.Totals().copied_bytes;
  totals_.errors = core.Totals().errors();
}

void UpdateCommand::RunStarted() {
  if (!live_) return;
  pass_start_ = Clock::now();
  DrawLiveLine({}, /*force=*/true);
}

void UpdateCommand::FolderUnread(const std::string& folder, int code) {
  console_.Err(PathErrorLine(folder, code));
}

void UpdateCommand::FileStarted(const FileFact& file) {
  if (!live_) return;
  handled_ = file.index + 1;
  if (sizes_) sizes_->Reached(file.index);
  file_percent_ = 0;
  bytes_current_ = 0;
  size_current_ = 0;
  DrawLiveLine(file.source, false);
}

void UpdateCommand::FileProgress(const FileFact& file) {
  if (!live_ || file.bytes_total <= 0 || file.bytes_copied <= 0) return;
  size_current_ = static_cast<std::uint64_t>(file.bytes_total);
  bytes_current_ = static_cast<std::uint64_t>(file.bytes_copied);
  file_percent_ = CopyPercent(file.bytes_total, file.bytes_copied);
  DrawLiveLine(file.source, false);
  // A file copied whole is done: the next one starts at 0.
  if (file_percent_ == 100) {
    file_percent_ = 0;
    DrawLiveLine(file.source, false);
  }
}

void UpdateCommand::FileFinished(const FileFact& file) {
  bytes_current_ = 0;
  size_current_ = 0;
  ++sized_;  // one left alone or failed adds nothing to the copying
  source_sized_ += static_cast<std::uint64_t>(std::max<std::int64_t>(file.size, 0));
  if (file.error != 0) {
    console_.Err(CopyErrorLine(file.source, file.destination, file.error));
    return;
  }
  if (!file.copied) return;
  bytes_done_ += static_cast<std::uint64_t>(std::max<std::int64_t>(file.size, 0));
  if (list_files_) {
    console_.Out((file.decision == Decision::kUpdate ? "update " : "new ") + TerminalSafe(file.relative));
  }
}

void UpdateCommand::FilesNotTried(std::uint64_t count, int error) {
  console_.Err(NotTriedLine(count, error));
}

void UpdateCommand::FlushStarted() {
  // The pass thread then waits in the flush until the run's end.
  flush_start_ = Clock::now();
  if (!live_) return;
  flushing_ = true;
  DrawLiveLine({}, /*force=*/true);
}

void UpdateCommand::FlushFinished(int error) {
  // About the whole destination.
  if (error != 0) console_.Err(PathErrorLine(dest_root_, error));
}

void UpdateCommand::DrawLiveLine(std::string_view current, bool force) {
  const Clock::time_point now = Clock::now();
  if (!force && drawn_ && now - last_draw_ < kRedrawInterval) return;
  drawn_ = true;
  last_draw_ = now;

  ProgressState state;
  state.handled = handled_;
  state.total = total_;
  // The current file counts once its copy has told its size.
  state.sized = sized_ + (size_current_ > 0 ? 1 : 0);
  state.bytes_sized = bytes_done_ + size_current_;
  state.source_sized = source_sized_ + size_current_;
  if (sizes_) {
    const SourceSizes::Found found = sizes_->Sizes();
    state.scanned = found.files;
    state.bytes_scanned = found.bytes;
  }
  state.bytes = bytes_done_ + bytes_current_;
  rate_.Sample(now, state.bytes);
  state.rate = rate_.Rate();
  state.seconds = std::chrono::duration<double>(now - pass_start_).count();
  state.current = current;
  state.file_percent = file_percent_;
  state.flushing = flushing_;
  console_.Status(ProgressLine(state, terminal_width_()));
}

}  // namespace replivo::cli
