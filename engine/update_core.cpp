#include "engine/update_core.h"

#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace replivo {

UpdateCore::UpdateCore(std::string source_root, std::string dest_root, fs::FileSystem& file_system,
                       Options options)
    : fs_(file_system), options_(std::move(options)) {
  source_root_ = fs::NativePath(std::move(source_root));
  dest_root_ = fs::NativePath(std::move(dest_root));
  if (dest_root_.empty()) return;
  // The destination's own folder only: one whose parent is missing most
  // likely lies on a disk that is not there, and the run would fill the disk
  // below it instead.
  made_root_ = !options_.dry_run && !fs_.FolderExists(dest_root_) && fs_.MakeFolder(dest_root_) == 0;
  TakeInventory(options_);
}

void UpdateCore::TakeInventory(const Options& options) {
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

void UpdateCore::Run(UpdateFacts& facts, FilePreparer* preparer) {
  facts.RunStarted();
  for (const auto& [folder, code] : unread_folders_) facts.FolderUnread(folder, code);
  totals_.unread_folders = unread_folders_.size();
  UpdatePass(facts, preparer);
}

void UpdateCore::Stop() {
  CancelCopy.store(1);
  Stopped.store(true);
  pass_ended_.store(true);
}

}  // namespace replivo
