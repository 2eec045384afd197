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

int ClosableFileSystem::MakeFolder(const std::string& path) {
  if (Closed()) return kCancelledCode;
  return target().MakeFolder(path);
}

int ClosableFileSystem::MakeFolderAt(const Folder& parent, const std::string& name) {
  if (Closed()) return kCancelledCode;
  return target().MakeFolderAt(parent, name);
}

int ClosableFileSystem::CopyFile(const std::string& source, const std::string& destination,
                                 const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) {
  if (Closed()) return kCancelledCode;
  return target().CopyFile(source, destination, progress, cancel);
}

int ClosableFileSystem::CopyFileAt(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                                   const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) {
  if (Closed()) return kCancelledCode;
  return target().CopyFileAt(source_folder, dest_folder, name, progress, cancel);
}

int ClosableFileSystem::CheckReadableAt(const Folder& folder, const std::string& name) {
  return target().CheckReadableAt(folder, name);
}

int ClosableFileSystem::CopyFileFlushed(const std::string& source, const std::string& destination,
                                        const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                                        WriteBack& write_back) {
  if (Closed()) return kCancelledCode;
  return target().CopyFileFlushed(source, destination, progress, cancel, write_back);
}

int ClosableFileSystem::CopyFileAtFlushed(const Folder& source_folder, const Folder& dest_folder,
                                          const std::string& name, const CopyProgress& progress,
                                          const std::atomic<std::int32_t>* cancel, WriteBack& write_back) {
  if (Closed()) return kCancelledCode;
  return target().CopyFileAtFlushed(source_folder, dest_folder, name, progress, cancel, write_back);
}

}  // namespace replivo::fs
