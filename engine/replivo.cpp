#include "engine/replivo.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>
#include <utility>

#include "engine/copy_ahead.h"
#include "engine/copy_percent.h"
#include "engine/file_stamp.h"
#include "engine/pass_texts.h"
#include "engine/shorten_path.h"

namespace replivo {

TReplivo::TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system,
                   host::Host& host)
    : TReplivo(std::move(source_root), std::move(dest_root), file_system, host, Options()) {}

TReplivo::TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system,
                   host::Host& host, Options options)
    : fs_(file_system), host_(host), options_(std::move(options)) {
  progress_binding_ = [this](std::int64_t total, std::int64_t copied) { CopyProgress(total, copied); };
  source_root_ = std::move(source_root);
  dest_root_ = std::move(dest_root);
  if (!options_.dry_run && !fs_.FolderExists(dest_root_)) fs_.MakeFolders(dest_root_);

  // Taken from the folder as it now exists, so that any spelling of the
  // destination (a link, "..", a doubled separator) is recognised.
  int error = 0;
  if (auto search = fs_.OpenSearch(fs::WithTrailingSeparator(dest_root_), error)) {
    excluded_folder_ = search->Id();
  }
  walking_source_ = true;
  const bool source_listed = Scan(source_root_, source_files_);
  walking_source_ = false;
  if (source_listed) {
    excluded_folder_.reset();
    Scan(dest_root_, dest_files_);
  }
  excluded_folder_.reset();
}

TReplivo::~TReplivo() {
  if (OnError.Assigned()) OnError.Fire(std::string());
}

bool TReplivo::Scan(const std::string& folder, PathList& list) {
  std::string prefix = fs::WithTrailingSeparator(folder);
  source_prefix_size_ = prefix.size();
  walk_path_.clear();
  return ScanFolder(prefix, list, /*is_root=*/true);
}

bool TReplivo::ScanFolder(std::string& prefix, PathList& list, bool is_root) {
  int error = 0;
  const std::unique_ptr<fs::DirectorySearch> search = fs_.OpenSearch(prefix, error);
  if (!search) {
    if (error == ECANCELED) {
      walk_cancelled_ = true;
    } else if (walking_source_ && !walk_cancelled_ && !Stopped.load()) {
      unread_folders_.emplace_back(is_root ? source_root_ : prefix.substr(0, prefix.size() - 1), error);
    }
    return false;
  }
  const fs::FolderId id = search->Id();
  if (!is_root) {
    // A link back to a folder the walk stands in would never end.
    if (std::find(walk_path_.begin(), walk_path_.end(), id) != walk_path_.end()) return false;
    if (excluded_folder_ && *excluded_folder_ == id) return false;
  }

  fs::DirEntry entry;
  if (!search->Next(entry)) return false;
  walk_path_.push_back(id);
  do {
    if (entry.name == "." || entry.name == "..") {
      // neither a file nor a folder of this tree
    } else if (walking_source_ && options_.exclude &&
               options_.exclude(relative_.assign(prefix, source_prefix_size_).append(entry.name),
                                entry.is_directory)) {
      // left out, and a folder is never opened
    } else if (entry.is_directory) {
      const std::size_t prefix_size = prefix.size();
      prefix.append(entry.name).push_back(fs::kSeparator);
      ScanFolder(prefix, list, /*is_root=*/false);
      prefix.resize(prefix_size);
    } else {
      list.Add(prefix, entry.name);
    }
    if (Stopped.load() || walk_cancelled_) break;
  } while (search->Next(entry));
  walk_path_.pop_back();
  return true;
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
  bool replaced = false;
  bool blocked = false;
  std::int64_t size = -1;
};

}  // namespace

TReplivo::Plan TReplivo::Decide(const std::string& source, const std::string& destination, std::string& folder) {
  // One look at the destination serves both the folder test and the
  // decision: where the destination path exists, its folder does too, so
  // the folder is looked at (and made) only for a destination that is
  // missing. A pass over an up-to-date tree thus costs two looks per file,
  // one on each side.
  const std::optional<fs::PathInfo> existing = fs_.Info(destination);
  // After a stop the copy fails at once; no folder is made for it. A dry run
  // makes none either.
  if (!existing && !Stopped.load() && !options_.dry_run) {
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
  plan.replaced = existing && !existing->is_directory;
  plan.blocked = existing && existing->is_directory;
  plan.size = source_info ? source_info->size : -1;
  plan.ahead = plan.copy && !options_.dry_run && source_info && source_info->size >= 0 &&
               source_info->size <= CopyAhead::kAheadMaxSize;
  return plan;
}

void TReplivo::UpdatePass() {
  CancelCopy.store(0);
  std::unique_ptr<host::TextMeasurer> measurer;
  if (OnFileNames.Assigned()) measurer = host_.CreateMeasurer();
  if (!options_.dry_run && !fs_.FolderExists(dest_root_)) fs_.MakeFolders(dest_root_);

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
        file.replaced = plan.replaced;
        file.blocked = plan.blocked;
        file.size = plan.size;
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
      if (options_.dry_run) {
        // A folder in the way fails the copy of a run; it is no copy here.
        if (!file.blocked && OnCopied.Assigned()) OnCopied.Fire(file.source, file.replaced, file.size);
        continue;
      }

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
      if (code != 0) {
        ReportError(code, file.source);
      } else if (OnCopied.Assigned()) {
        OnCopied.Fire(file.source, file.replaced, file.size);
      }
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
