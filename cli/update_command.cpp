#include "cli/update_command.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <utility>

#include "cli/destination.h"
#include "cli/event_text.h"
#include "cli/messages.h"
#include "cli/progress_line.h"
#include "cli/terminal_safe.h"
#include "engine/pass_texts.h"
#include "platform/host/host.h"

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
  text += (totals.dry_run ? "Would copy:  " : "Copied:      ") + std::to_string(totals.files_copied) + " files, " + FormatBytes(totals.bytes_copied) +
          " (" + std::to_string(totals.bytes_copied) + " bytes)\n";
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
      source_prefix_(fs::WithTrailingSeparator(options_.source)),
      dest_prefix_(fs::WithTrailingSeparator(options_.dest)),
      list_files_(!options_.events && !options_.quiet && (options_.verbose || options_.dry_run)) {
  for (const std::string& pattern : options_.exclude) exclude_.Add(pattern);
}

int UpdateCommand::Execute() {
  const Clock::time_point start = Clock::now();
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
    console_.Err(PathRefusal(options_.dest, error));
    return kExitUsage;
  }
  if (console_.live()) {
    // The inventory of a big tree takes a while; say what is going on.
    console_.Status(FitPath("Scanning " + options_.source, terminal_width_() - 1));
  }

  TReplivo::Options engine_options;
  engine_options.dry_run = options_.dry_run;
  engine_options.flush = options_.flush;
  if (!exclude_.Empty()) {
    engine_options.exclude = [this](std::string_view relative, bool is_folder) {
      return exclude_.Matches(relative, is_folder);
    };
  }
  auto engine = std::make_unique<TReplivo>(options_.source, options_.dest, disk_, host::Current(),
                                           std::move(engine_options));
  engine->NameWidth = options_.name_width;
  BindEvents(*engine);
  {
    std::lock_guard lock(engine_mutex_);
    engine_ = engine.get();
    // A signal that came during the inventory stops the pass before it
    // starts: it then handles no file and fires its end events.
    if (stop_signal_ != 0) engine_->Stop();
  }

  engine->Run();
  if (flush_start_) totals_.flush_seconds = SecondsSince(*flush_start_);

  {
    std::lock_guard lock(engine_mutex_);
    engine_ = nullptr;
    finished_ = true;
    totals_.signal = stop_signal_;
  }
  totals_.source_files = engine->SourceFiles().Count();
  totals_.dest_files = engine->DestFileCount();
  engine.reset();  // fires the empty OnError, which the event stream shows

  totals_.dry_run = options_.dry_run;
  totals_.files_copied = options_.dry_run ? would_copy_files_ : disk_.FilesCopied();
  totals_.bytes_copied = options_.dry_run ? would_copy_bytes_ : disk_.BytesCopied();
  totals_.errors = errors_.load();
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
  if (engine_) engine_->Stop();
}

bool UpdateCommand::CountError(const std::string& line) {
  if (line.empty()) return false;
  errors_.fetch_add(1);
  return true;
}

void UpdateCommand::ReportError(const TReplivo& engine, const std::string& line) {
  if (!CountError(line)) return;
  int code = 0;
  std::string_view path;
  if (!ParseEngineErrorLine(line, code, path)) {
    console_.Err(std::string(kProgramPrefix) + TerminalSafe(line));
    return;
  }
  // A flush that failed: about the whole destination.
  if (path == engine.DestRoot()) {
    console_.Err(PathErrorLine(path, code));
    return;
  }
  // The folders the walk could not list come first, in their order.
  const auto& unread = engine.UnreadFolders();
  if ((unread_reported_ < unread.size() && unread[unread_reported_].first == path) ||
      !path.starts_with(source_prefix_)) {
    if (unread_reported_ < unread.size()) ++unread_reported_;
    console_.Err(PathErrorLine(path, code));
    return;
  }
  DestinationPath(path, source_prefix_, dest_prefix_, destination_);
  console_.Err(CopyErrorLine(path, destination_, code));
}

void UpdateCommand::FileCopied(const std::string& source, bool replaced, std::int64_t size) {
  if (options_.dry_run) {
    ++would_copy_files_;
    would_copy_bytes_ += static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
  }
  if (list_files_) {
    const std::string_view relative = std::string_view(source).substr(
        source.starts_with(source_prefix_) ? source_prefix_.size() : 0);
    console_.Out((replaced ? "update " : "new ") + TerminalSafe(relative));
  }
}

void UpdateCommand::BindEvents(TReplivo& engine) {
  // On the pass thread, which then waits in the flush until its end events.
  engine.OnFlush.Bind([this, &engine] {
    flush_start_ = Clock::now();
    if (options_.events) {
      console_.Out("flush");
    } else if (console_.live()) {
      flushing_ = true;
      DrawLiveLine(engine, /*force=*/true);
    }
  });
  if (options_.events) {
    BindEventStream(engine);
    return;
  }
  // Only what is used is bound: unbound events cost the engine nothing,
  // and the from/to texts it would build for nobody are not free.
  engine.OnError.Bind([this, &engine](const std::string& line) { ReportError(engine, line); });
  if (options_.dry_run || list_files_) {
    engine.OnCopied.Bind([this](const std::string& source, bool replaced, std::int64_t size) {
      FileCopied(source, replaced, size);
    });
  }
  if (console_.live()) BindLiveLine(engine);
}

void UpdateCommand::BindEventStream(TReplivo& engine) {
  engine.OnStart.Bind([this] { console_.Out("start"); });
  engine.OnEnd.Bind([this] { console_.Out("end"); });
  engine.OnProgress.Bind([this](std::int32_t value) { console_.Out(NumberEventLine("progress", value)); });
  engine.OnCopyProgress.Bind(
      [this](std::int32_t value) { console_.Out(NumberEventLine("file-progress", value)); });
  engine.OnFileNames.Bind([this](const std::string& text) { console_.Out(TextEventLine("file-names", text)); });
  engine.OnError.Bind([this](const std::string& line) {
    CountError(line);
    console_.Out(TextEventLine("error", line));
  });
}

void UpdateCommand::BindLiveLine(TReplivo& engine) {
  // Every event below fires on the pass thread; Stop's OnEnd is not bound.
  engine.OnStart.Bind([this, &engine] {
    pass_start_ = Clock::now();
    DrawLiveLine(engine, /*force=*/true);
  });
  engine.OnProgress.Bind([this, &engine](std::int32_t value) {
    overall_ = value;
    DrawLiveLine(engine, false);
  });
  engine.OnFileNames.Bind([this, &engine](const std::string& text) {
    // One from/to text per file, in the order of SourceFiles, then an empty
    // one at the end: the count is the index of the current file.
    if (text.empty()) return;
    ++handled_;
    file_percent_ = 0;
    DrawLiveLine(engine, false);
  });
  engine.OnCopyProgress.Bind([this, &engine](std::int32_t value) {
    file_percent_ = value;
    DrawLiveLine(engine, false);
  });
}

void UpdateCommand::DrawLiveLine(const TReplivo& engine, bool force) {
  const Clock::time_point now = Clock::now();
  if (!force && drawn_ && now - last_draw_ < kRedrawInterval) return;
  drawn_ = true;
  last_draw_ = now;

  const std::size_t total = engine.SourceFiles().Count();
  if (handled_ > 0 && handled_ <= total) {
    engine.SourceFiles().Get(handled_ - 1, current_);
  } else {
    current_.clear();
  }
  ProgressState state;
  state.overall = overall_;
  state.handled = handled_;
  state.total = total;
  state.bytes = options_.dry_run ? would_copy_bytes_ : disk_.BytesMoved();
  rate_.Sample(now, state.bytes);
  state.rate = rate_.Rate();
  // The files before the current one, and the part of it copied so far.
  const double done = handled_ == 0 ? 0 : static_cast<double>(handled_ - 1) + file_percent_ / 100.0;
  state.seconds_left = SecondsLeft(std::chrono::duration<double>(now - pass_start_).count(), done, total);
  state.current = current_;
  state.file_percent = file_percent_;
  state.flushing = flushing_;
  console_.Status(ProgressLine(state, terminal_width_()));
}

}  // namespace replivo::cli
