#include "engine/replivo.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/copy_ahead.h"
#include "engine/copy_percent.h"
#include "engine/file_stamp.h"
#include "engine/pass_texts.h"
#include "engine/shorten_path.h"

namespace replivo {

TReplivo::TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system,
                   host::Host& host, Options options)
    : fs_(file_system), host_(host), options_(std::move(options)) {
  progress_binding_ = [this](std::int64_t total, std::int64_t copied) { CopyProgress(total, copied); };
  source_root_ = std::move(source_root);
  dest_root_ = std::move(dest_root);
  if (dest_root_.empty()) return;
  if (!options_.dry_run && !fs_.FolderExists(dest_root_)) fs_.MakeFolders(dest_root_);
  TakeInventory(options_);
}

TReplivo::~TReplivo() {
  if (OnError.Assigned()) OnError.Fire(std::string());
}

void TReplivo::TakeInventory(const Options& options) {
  SourceWalkRules rules;
  rules.exclude = options.exclude;
  // Taken from the folder as it now exists, so that any spelling of the
  // destination (a link, "..", a doubled separator) is recognised.
  int error = 0;
  if (auto search = fs_.OpenSearch(fs::WithTrailingSeparator(dest_root_), error)) rules.left_out = search->Id();

  SourceWalk walk(fs_, Stopped, std::move(rules));
  if (!walk.Begin(source_root_, source_files_, unread_folders_)) return;
  // The destination is only counted, on a thread of its own, while the
  // source walk goes on here.
  std::optional<std::size_t> dest_count;
  const auto count = [this, &dest_count] {
    dest_count = CountFiles(fs_, dest_root_, [this] { return Stopped.load(); });
  };
  std::thread counter;
  try {
    counter = std::thread(count);
  } catch (const std::system_error&) {
    // No thread to be had: counted here, after the walk.
  }
  walk.Finish(source_files_, unread_folders_);
  if (counter.joinable()) {
    counter.join();
  } else {
    count();
  }
  dest_file_count_ = dest_count.value_or(0);
}

void TReplivo::Run() {
  if (OnStart.Assigned()) OnStart.Fire();
  for (const auto& [folder, code] : unread_folders_) ReportError(code, folder);
  UpdatePass();
}

void TReplivo::Stop() {
  CancelCopy.store(1);
  Stopped.store(true);
  if (OnEnd.Assigned()) OnEnd.Fire();
}

void TReplivo::ReportError(int code, const std::string& source) {
  if (OnError.Assigned()) OnError.Fire(ErrorLine(code, source));
}

namespace {

// Workers of the look-ahead's copies: with two, the kernel nearly always
// has a copy in hand while the pass decides the next files.
int LookAheadWorkers(std::size_t count) {
  if (count < 2 || std::thread::hardware_concurrency() < 2) return 0;
  return 2;
}

// The pass's record of a file it has decided and not yet reported.
struct Decided {
  std::string source, destination;
  bool copy = false;
  bool ahead = false;  // its copy was handed to the look-ahead
};

}  // namespace

TReplivo::Plan TReplivo::Decide(const std::string& source, const std::string& destination, std::string& folder) {
  // One look at the destination serves both the folder test and the
  // decision: where the destination path exists, its folder does too, so
  // the folder is looked at (and made) only for a destination that is
  // missing. A pass over an up-to-date tree thus costs two looks per file,
  // one on each side.
  const std::optional<fs::PathInfo> existing = fs_.Info(destination);
  // After a stop the copy fails at once; no folder is made for it.
  if (!existing && !Stopped.load()) {
    folder.assign(fs::ParentPart(destination));
    if (!fs_.FolderExists(folder)) fs_.MakeFolders(folder);
  }
  // The source's look gives its stamp and tells a small file, which may be
  // copied ahead, from a large one.
  const std::optional<fs::PathInfo> source_info = fs_.Info(source);
  Plan plan;
  if (existing && !existing->is_directory) {
    plan.copy = StampDifference(StampOfInfo(source_info), StampOfInfo(existing)) > 0;
  } else {
    // Missing, or a folder in the way (the copy then fails and says so).
    plan.copy = true;
  }
  plan.ahead = plan.copy && source_info && source_info->size >= 0 &&
               source_info->size <= CopyAhead::kAheadMaxSize;
  return plan;
}

void TReplivo::UpdatePass() {
  CancelCopy.store(0);
  std::unique_ptr<host::TextMeasurer> measurer;
  if (OnFileNames.Assigned()) measurer = host_.CreateMeasurer();
  if (!fs_.FolderExists(dest_root_)) fs_.MakeFolders(dest_root_);

  const std::size_t count = source_files_.Count();
  const std::string source_prefix = fs::WithTrailingSeparator(source_root_);
  const std::string dest_prefix = fs::WithTrailingSeparator(dest_root_);
  std::int64_t last_progress = -1;  // none fired yet in this pass
  std::string folder;
  CopyAhead::Reports reports;

  {
    CopyAhead ahead(LookAheadWorkers(count), [this](const std::string& source, const std::string& destination,
                                                    const fs::CopyProgress& progress) {
      return fs_.CopyFile(source, destination, progress, &CancelCopy);
    });
    // Files decided (in order, on this thread) but not yet reported; the
    // small ones among them are being copied ahead. Past a large file
    // nothing is decided until the pass has copied it itself.
    std::vector<Decided> decided(CopyAhead::kWindow);
    std::size_t decided_end = 0;  // files below this are decided
    bool behind_large = false;    // the last file decided is for the pass to copy
    // Before file i is reported: the file itself, and, with the look-ahead,
    // the files after it up to the window's end, but none past a large file
    // still to be copied and none once stopped.
    const auto may_decide = [&](std::size_t i) {
      if (decided_end == count || decided_end >= i + CopyAhead::kWindow) return false;
      if (decided_end == i) return true;
      return ahead.Enabled() && !behind_large && !Stopped.load();
    };

    for (std::size_t i = 0; i < count; ++i) {
      if (Stopped.load()) break;
      while (may_decide(i)) {
        Decided& file = decided[decided_end % CopyAhead::kWindow];
        source_files_.Get(decided_end, file.source);
        DestinationPath(file.source, source_prefix, dest_prefix, file.destination);
        const Plan plan = Decide(file.source, file.destination, folder);
        file.copy = plan.copy;
        file.ahead = plan.ahead && ahead.Enabled();
        if (file.ahead) ahead.Hand(decided_end, file.source, file.destination);
        behind_large = file.copy && !file.ahead;
        ++decided_end;
      }
      const Decided& file = decided[i % CopyAhead::kWindow];

      if (OnProgress.Assigned()) {
        // Per cent of the files started; 64-bit, so i * 100 cannot overflow.
        const std::int64_t progress =
            static_cast<std::int64_t>(i) * 100 / static_cast<std::int64_t>(count);
        if (progress != last_progress) {
          last_progress = progress;
          OnProgress.Fire(static_cast<std::int32_t>(progress));
        }
      }
      if (OnFileNames.Assigned()) {
        OnFileNames.Fire(FromToText(ShortenPath(file.source, measurer.get(), NameWidth),
                                    ShortenPath(file.destination, measurer.get(), NameWidth)));
      }
      if (!file.copy) continue;

      int code;
      if (file.ahead) {
        // Copied ahead: its reports reach the relay now, in their order, as
        // they would have during the copy.
        code = ahead.Take(i, reports);
        for (const auto& [total, copied] : reports) CopyProgress(total, copied);
      } else {
        code = fs_.CopyFile(file.source, file.destination, progress_binding_, &CancelCopy);
      }
      // A failed update of an older copy is reported like any failed copy:
      // a silent failure would leave a stale backup that looks current.
      if (code != 0) ReportError(code, file.source);
    }
  }  // the look-ahead's workers are gone before the end events

  measurer.reset();
  if (OnEnd.Assigned()) OnEnd.Fire();
  if (OnFileNames.Assigned()) OnFileNames.Fire(std::string());
  if (OnProgress.Assigned()) OnProgress.Fire(0);
}

void TReplivo::CopyProgress(std::int64_t total, std::int64_t copied) {
  if (OnCopyProgress.Assigned() && copied > 0 && total > 0) {
    const std::int32_t percent = CopyPercent(total, copied);
    OnCopyProgress.Fire(percent);
    if (percent == 100) OnCopyProgress.Fire(0);
  }
  if (host_.ApplicationExists()) host_.ProcessPendingMessages();
}

}  // namespace replivo
