#include "element/shutdown_file_system.h"

#include <utility>

namespace replivo {
namespace {

// A search that stops yielding entries once its file system is shut.
class ShutdownSearch final : public fs::DirectorySearch {
 public:
  ShutdownSearch(std::unique_ptr<fs::DirectorySearch> inner, const ShutdownFileSystem& owner)
      : inner_(std::move(inner)), owner_(owner) {}

  bool Next(fs::DirEntry& entry) override { return !owner_.IsShut() && inner_->Next(entry); }
  fs::FolderId Id() const override { return inner_->Id(); }

 private:
  std::unique_ptr<fs::DirectorySearch> inner_;
  const ShutdownFileSystem& owner_;
};

}  // namespace

std::unique_ptr<fs::DirectorySearch> ShutdownFileSystem::OpenSearch(const std::string& folder,
                                                                    int& error) {
  if (IsShut()) {
    error = fs::kCancelledCode;
    return nullptr;
  }
  auto search = target().OpenSearch(folder, error);
  if (!search) return nullptr;
  return std::make_unique<ShutdownSearch>(std::move(search), *this);
}

int ShutdownFileSystem::MakeFolder(const std::string& path) {
  if (IsShut()) return fs::kCancelledCode;
  return target().MakeFolder(path);
}

int ShutdownFileSystem::CopyFile(const std::string& source, const std::string& destination,
                                 const fs::CopyProgress& progress,
                                 const std::atomic<std::int32_t>* cancel) {
  if (IsShut()) return fs::kCancelledCode;
  return target().CopyFile(source, destination, progress, cancel);
}

}  // namespace replivo
