#include "cli/counting_file_system.h"

#include <cerrno>
#include <utility>

namespace replivo::cli {
namespace {

// A search that yields no entry once its file system is shut.
class ShutSearch final : public fs::DirectorySearch {
 public:
  ShutSearch(std::unique_ptr<fs::DirectorySearch> inner, const CountingFileSystem& owner)
      : inner_(std::move(inner)), owner_(owner) {}

  bool Next(fs::DirEntry& entry) override {
    if (owner_.IsShut()) {
      shut_ = true;
      return false;
    }
    return inner_->Next(entry);
  }
  fs::FolderId Id() const override { return inner_->Id(); }
  // A search cut short by Shut says so, so that the walk records nothing.
  int Error() const override { return shut_ ? ECANCELED : inner_->Error(); }

 private:
  std::unique_ptr<fs::DirectorySearch> inner_;
  const CountingFileSystem& owner_;
  bool shut_ = false;
};

}  // namespace

std::unique_ptr<fs::DirectorySearch> CountingFileSystem::OpenSearch(const std::string& folder, int& error) {
  if (IsShut()) {
    error = ECANCELED;
    return nullptr;
  }
  auto search = target_.OpenSearch(folder, error);
  if (!search) return nullptr;
  return std::make_unique<ShutSearch>(std::move(search), *this);
}

int CountingFileSystem::MakeFolder(const std::string& path) {
  if (IsShut()) return ECANCELED;
  return target_.MakeFolder(path);
}

int CountingFileSystem::CopyFile(const std::string& source, const std::string& destination,
                                 const fs::CopyProgress& progress, const std::atomic<std::int32_t>* cancel) {
  return Counted(progress, [&](const fs::CopyProgress& counting) {
    return target_.CopyFile(source, destination, counting, cancel);
  });
}

int CountingFileSystem::CopyFileAt(const fs::Folder& source_folder, const fs::Folder& dest_folder,
                                   const std::string& name, const fs::CopyProgress& progress,
                                   const std::atomic<std::int32_t>* cancel) {
  return Counted(progress, [&](const fs::CopyProgress& counting) {
    return target_.CopyFileAt(source_folder, dest_folder, name, counting, cancel);
  });
}

int CountingFileSystem::Counted(const fs::CopyProgress& progress,
                                const std::function<int(const fs::CopyProgress& counting)>& copy) {
  if (IsShut()) return ECANCELED;
  std::int64_t size = 0;      // stays 0 for an empty file, which has no chunk
  std::int64_t reported = 0;  // this copy's share of in_progress_
  const fs::CopyProgress counting = [&](std::int64_t total, std::int64_t copied) {
    size = total;
    in_progress_.fetch_add(copied - reported, std::memory_order_relaxed);
    reported = copied;
    if (progress) progress(total, copied);
  };
  const int error = copy(counting);
  if (error == 0) {
    files_copied_.fetch_add(1, std::memory_order_relaxed);
    bytes_copied_.fetch_add(static_cast<std::uint64_t>(size), std::memory_order_relaxed);
  }
  in_progress_.fetch_sub(reported, std::memory_order_relaxed);
  return error;
}

}  // namespace replivo::cli
