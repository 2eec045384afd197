#include "element/shutdown_file_system.h"

#include <cerrno>
#include <utility>

namespace replivo {
namespace {

// A search that stops yielding entries once its file system is shut.
class ShutdownSearch final : public fs::DirectorySearch {
 public:
  ShutdownSearch(std::unique_ptr<fs::DirectorySearch> inner, const ShutdownFileSystem& owner)
      : inner_(std::move(inner)), owner_(owner) {}

  bool Next(fs::DirEntry& entry) override { return !owner_.Closed() && inner_->Next(entry); }
  fs::FolderId Id() const override { return inner_->Id(); }

 private:
  std::unique_ptr<fs::DirectorySearch> inner_;
  const ShutdownFileSystem& owner_;
};

}  // namespace

std::unique_ptr<fs::DirectorySearch> ShutdownFileSystem::OpenSearch(const std::string& folder,
                                                                    int& error) {
  if (Closed()) {
    error = ECANCELED;
    return nullptr;
  }
  auto search = inner_->OpenSearch(folder, error);
  if (!search) return nullptr;
  return std::make_unique<ShutdownSearch>(std::move(search), *this);
}

std::optional<bool> ShutdownFileSystem::IsDirectoryAt(const std::string& path) {
  return inner_->IsDirectoryAt(path);
}

int ShutdownFileSystem::MakeFolder(const std::string& path) {
  if (Closed()) return ECANCELED;
  return inner_->MakeFolder(path);
}

std::optional<fs::FileTime> ShutdownFileSystem::LastWriteTime(const std::string& path) {
  return inner_->LastWriteTime(path);
}

std::optional<fs::PathInfo> ShutdownFileSystem::Info(const std::string& path) {
  return inner_->Info(path);
}

int ShutdownFileSystem::CopyFile(const std::string& source, const std::string& destination,
                                 const fs::CopyProgress& progress,
                                 const std::atomic<std::int32_t>* cancel) {
  if (Closed()) return ECANCELED;
  return inner_->CopyFile(source, destination, progress, cancel);
}

}  // namespace replivo
