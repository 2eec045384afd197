#include "platform/fs/closable_file_system.h"

#include <utility>

namespace replivo::fs {
namespace {

// A search that yields no entry once its file system is closed.
class ClosableSearch final : public DirectorySearch {
 public:
  ClosableSearch(std::unique_ptr<DirectorySearch> inner, const ClosableFileSystem& owner)
      : inner_(std::move(inner)), owner_(owner) {}

  bool Next(DirEntry& entry) override {
    if (owner_.Closed()) {
      cut_ = true;
      return false;
    }
    return inner_->Next(entry);
  }
  FolderId Id() const override { return inner_->Id(); }
  // A search cut short by the closing says so, so that the walk takes the
  // entries it got for no complete listing.
  int Error() const override { return cut_ ? kCancelledCode : inner_->Error(); }

 private:
  std::unique_ptr<DirectorySearch> inner_;
  const ClosableFileSystem& owner_;
  bool cut_ = false;
};

}  // namespace

std::unique_ptr<DirectorySearch> ClosableFileSystem::OpenSearch(const std::string& folder, int& error) {
  if (Closed()) {
    error = kCancelledCode;
    return nullptr;
  }
  auto search = target().OpenSearch(folder, error);
  if (!search) return nullptr;
  return std::make_unique<ClosableSearch>(std::move(search), *this);
}

int ClosableFileSystem::ForwardMakeFolder(const Place& place) {
  if (Closed()) return kCancelledCode;
  return FileSystemWrapper::ForwardMakeFolder(place);
}

int ClosableFileSystem::ForwardCopy(const CopyRequest& copy) {
  if (Closed()) return kCancelledCode;
  return FileSystemWrapper::ForwardCopy(copy);
}

}  // namespace replivo::fs
