#include "cli/update_command.h"

#include <csignal>
#include <cstdio>
#include <utility>

#include "cli/event_text.h"
#include "cli/progress_line.h"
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
  text += "Copied:      " + std::to_string(totals.files_copied) + " files, " + FormatBytes(totals.bytes_copied) +
          " (" + std::to_string(totals.bytes_copied) + " bytes)\n";
  text += "Errors:      " + std::to_string(totals.errors) + "\n";
  text += "Time:        " + std::string(time);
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
      disk_(disk) {}

int UpdateCommand::Execute() {
  const Clock::time_point start = Clock::now();
  if (console_.live()) {
    // The inventory of a big tree takes a while; say what is going on.
    console_.Status(FitPath(TerminalSafe("Scanning " + options_.source), terminal_width_() - 1));
  }

  auto engine = std::make_unique<TReplivo>(options_.source, options_.dest, disk_, host::Current());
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

  {
    std::lock_guard lock(engine_mutex_);
    engine_ = nullptr;
    finished_ = true;
    totals_.signal = stop_signal_;
  }
  totals_.source_files = engine->SourceFiles().Count();
  totals_.dest_files = engine->DestFileCount();
  engine.reset();  // fires the empty OnError, which the event stream shows

  totals_.files_copied = disk_.FilesCopied();
  totals_.bytes_copied = disk_.BytesCopied();
  totals_.errors = errors_.load();
  totals_.seconds = SecondsSince(start);
  if (!options_.events) {
    console_.ClearStatus();
    console_.Out(SummaryText(totals_));
  }
  return ExitStatus(totals_);
}

void UpdateCommand::Interrupt(int signal) {
  std::lock_guard lock(engine_mutex_);
  if (finished_ || stop_signal_ != 0) return;
  stop_signal_ = signal;
  if (engine_) engine_->Stop();
}

bool UpdateCommand::CountError(const std::string& line) {
  if (line.empty()) return false;
  errors_.fetch_add(1);
  return true;
}

void UpdateCommand::BindEvents(TReplivo& engine) {
  if (options_.events) {
    BindEventStream(engine);
  } else if (console_.live()) {
    BindLiveLine(engine);
  } else {
    // Only what is printed is bound: unbound events cost the engine nothing,
    // and the from/to texts it would build for nobody are not free.
    engine.OnError.Bind([this](const std::string& line) {
      if (CountError(line)) console_.Err(TerminalSafe(line));
    });
  }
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
  engine.OnError.Bind([this](const std::string& line) {
    if (CountError(line)) console_.Err(TerminalSafe(line));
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
  state.bytes = disk_.BytesMoved();
  state.seconds = std::chrono::duration<double>(now - pass_start_).count();
  state.current = current_;
  state.file_percent = file_percent_;
  console_.Status(ProgressLine(state, terminal_width_()));
}

}  // namespace replivo::cli
