#include "engine/replivo.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/pass_texts.h"

namespace replivo {

TReplivo::TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system,
                   host::Host& host)
    : TReplivo(std::move(source_root), std::move(dest_root), file_system, host, Options{}) {}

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

}  // namespace replivo
