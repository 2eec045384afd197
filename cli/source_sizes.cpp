#include "cli/source_sizes.h"

#include <memory>
#include <string>

namespace replivo::cli {

SourceSizes::SourceSizes(const PathList& files, fs::FileSystem& disk)
    : files_(files), disk_(disk), thread_([this] { Scan(); }) {}

SourceSizes::~SourceSizes() {
  Stop();
  Wait();
}

void SourceSizes::Wait() {
  if (thread_.joinable()) thread_.join();
}

SourceSizes::Found SourceSizes::Sizes() const {
  std::lock_guard lock(mutex_);
  return found_;
}

void SourceSizes::Scan() {
  // The files of a folder come together: each is looked at relative to its
  // folder, opened once, as the pass does.
  std::unique_ptr<fs::Folder> folder;
  PathList::FolderIndex folder_index = PathList::kNoFolder;
  std::string prefix;
  std::string name;
  const std::size_t count = files_.Count();
  for (std::size_t index = 0; index < count; ++index) {
    if (stopped_.load(std::memory_order_relaxed)) return;
    // Caught up: the pass knows this file's size before the scan could.
    const std::size_t reached = reached_.load(std::memory_order_relaxed);
    if (index != 0 && reached >= index) return;
    if (index == 0 || files_.FolderOf(index) != folder_index) {
      folder_index = files_.FolderOf(index);
      files_.PrefixOf(folder_index, prefix);
      int error = 0;
      folder = disk_.OpenFolder(prefix, error);
    }
    name = files_.NameOf(index);
    const fs::Look look = folder ? disk_.InfoAt(*folder, name) : disk_.Info(prefix + name);
    const std::uint64_t size = look.found() && !look->is_directory && look->size > 0
                                   ? static_cast<std::uint64_t>(look->size) : 0;
    std::lock_guard lock(mutex_);
    found_.files = index + 1;
    found_.bytes += size;
  }
}

}  // namespace replivo::cli
