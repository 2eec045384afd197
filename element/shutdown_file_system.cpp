/*
 * Passes the disk verbs on to an inner file system and answers ECANCELED for searches, new folders
 * and copies once Closed() is true. A search is wrapped on opening, so that closing the disk also
 * reaches one already under way, at its next entry. Folder creation and copies test the state
 * once, on entry, while look-ups and OpenFolder pass through in either state.
 */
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

  bool Next(fs::DirEntry& entry) override {
    if (owner_.Closed()) {
      // Kept because ReopenForRun can make Closed() false again: Error() must still tell this
      // cut-off listing from a complete one.
      shut_ = true;
      return false;
    }
    return inner_->Next(entry);
  }
  fs::FolderId Id() const override { return inner_->Id(); }
  int Error() const override { return shut_ ? ECANCELED : inner_->Error(); }

 private:
  std::unique_ptr<fs::DirectorySearch> inner_;
  // Borrowed and read at every Next, so a search must not outlive the file system that opened it.
  const ShutdownFileSystem& owner_;
  bool shut_ = false;  // the search ended because the file system was shut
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

fs::Look ShutdownFileSystem::Info(const std::string& path) { return inner_->Info(path); }

std::unique_ptr<fs::Folder> ShutdownFileSystem::OpenFolder(const std::string& path, int& error) {
  return inner_->OpenFolder(path, error);
}

fs::Look ShutdownFileSystem::InfoAt(const fs::Folder& folder, const std::string& name) {
  return inner_->InfoAt(folder, name);
}

int ShutdownFileSystem::MakeFolder(const std::string& path) {
  if (Closed()) return ECANCELED;
  return inner_->MakeFolder(path);
}

int ShutdownFileSystem::CopyFile(const std::string& source, const std::string& destination,
                                 const fs::CopyProgress& progress,
                                 const std::atomic<std::int32_t>* cancel) {
  if (Closed()) return ECANCELED;
  return inner_->CopyFile(source, destination, progress, cancel);
}

int ShutdownFileSystem::CopyFileAt(const fs::Folder& source_folder, const fs::Folder& dest_folder,
                                   const std::string& name, const fs::CopyProgress& progress,
                                   const std::atomic<std::int32_t>* cancel) {
  // OpenFolder still hands out folders while the disk is closed, so holding two of them must not
  // be enough to start a copy.
  if (Closed()) return ECANCELED;
  return inner_->CopyFileAt(source_folder, dest_folder, name, progress, cancel);
}

}  // namespace replivo
