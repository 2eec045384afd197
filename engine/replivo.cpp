#include "engine/replivo.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/pass_texts.h"

namespace replivo {

TReplivo::TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system,
                   host::Host& host, Options options)
    : fs_(file_system), host_(host), options_(std::move(options)) {
  progress_binding_ = [this](std::int64_t total, std::int64_t copied) { CopyProgress(total, copied); };
  source_root_ = fs::NativePath(std::move(source_root));
  dest_root_ = fs::NativePath(std::move(dest_root));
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
  // The destination is only counted, on threads of its own, while the
  // source walk goes on here and on its own threads.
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

}  // namespace replivo
