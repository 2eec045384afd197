#include "engine/replivo.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/copy_percent.h"
#include "engine/file_stamp.h"
#include "engine/pass_texts.h"
#include "engine/shorten_path.h"

namespace replivo {

TReplivo::TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system,
                   host::Host& host)
    : fs_(file_system), host_(host) {
  progress_binding_ = [this](std::int64_t total, std::int64_t copied) { CopyProgress(total, copied); };
  source_root_ = std::move(source_root);
  dest_root_ = std::move(dest_root);
  if (!fs_.FolderExists(dest_root_)) fs_.MakeFolders(dest_root_);

  // Taken from the folder as it now exists, so that any spelling of the
  // destination (a link, "..", a doubled separator) is recognised.
  int error = 0;
  if (auto search = fs_.OpenSearch(fs::WithTrailingSeparator(dest_root_), error)) {
    excluded_folder_ = search->Id();
  }
  if (Scan(source_root_, source_files_)) {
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
  walk_path_.clear();
  return ScanFolder(prefix, list, /*is_root=*/true);
}

bool TReplivo::ScanFolder(std::string& prefix, PathList& list, bool is_root) {
  int error = 0;
  const std::unique_ptr<fs::DirectorySearch> search = fs_.OpenSearch(prefix, error);
  if (!search) return false;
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
    } else if (entry.is_directory) {
      const std::size_t prefix_size = prefix.size();
      prefix.append(entry.name).push_back(fs::kSeparator);
      ScanFolder(prefix, list, /*is_root=*/false);
      prefix.resize(prefix_size);
    } else {
      list.Add(prefix, entry.name);
    }
    if (Stopped.load()) break;
  } while (search->Next(entry));
  walk_path_.pop_back();
  return true;
}

void TReplivo::Run() {
  if (OnStart.Assigned()) OnStart.Fire();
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

void TReplivo::UpdatePass() {
  CancelCopy.store(0);
  std::unique_ptr<host::TextMeasurer> measurer;
  if (OnFileNames.Assigned()) measurer = host_.CreateMeasurer();
  if (!fs_.FolderExists(dest_root_)) fs_.MakeFolders(dest_root_);

  const std::size_t count = source_files_.Count();
  const std::string source_prefix = fs::WithTrailingSeparator(source_root_);
  const std::string dest_prefix = fs::WithTrailingSeparator(dest_root_);
  std::int64_t last_progress = -1;  // none fired yet in this pass
  std::string src;
  std::string dst;
  std::string dir;

  for (std::size_t i = 0; i < count; ++i) {
    if (Stopped.load()) break;
    if (OnProgress.Assigned()) {
      // Per cent of the files started; 64-bit, so i * 100 cannot overflow.
      const std::int64_t progress =
          static_cast<std::int64_t>(i) * 100 / static_cast<std::int64_t>(count);
      if (progress != last_progress) {
        last_progress = progress;
        OnProgress.Fire(static_cast<std::int32_t>(progress));
      }
    }

    source_files_.Get(i, src);
    DestinationPath(src, source_prefix, dest_prefix, dst);
    // One look at the destination serves both the folder test and the
    // decision: where the destination path exists, its folder does too, so
    // the folder is looked at (and made) only for a destination that is
    // missing. A pass over an up-to-date tree thus costs two looks per
    // file, one on each side.
    const std::optional<fs::PathInfo> existing = fs_.Info(dst);
    if (!existing) {
      dir.assign(fs::ParentPart(dst));
      if (!fs_.FolderExists(dir)) fs_.MakeFolders(dir);
    }

    if (OnFileNames.Assigned()) {
      OnFileNames.Fire(FromToText(ShortenPath(src, measurer.get(), NameWidth),
                                  ShortenPath(dst, measurer.get(), NameWidth)));
    }

    if (existing && !existing->is_directory) {
      const std::int32_t d = StampDifference(FileStamp(fs_, src), StampOfInfo(existing));
      if (d > 0) {
        // A failed update of an older copy is reported like any failed copy:
        // a silent failure would leave a stale backup that looks current.
        if (const int code = fs_.CopyFile(src, dst, progress_binding_, &CancelCopy)) ReportError(code, src);
      }
    } else {
      // Missing, or a folder in the way (the copy then fails and says so).
      if (const int code = fs_.CopyFile(src, dst, progress_binding_, &CancelCopy)) ReportError(code, src);
    }
  }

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
