#include "platform/fs/testing/faulty_file_system.h"

#include "platform/fs/file_system_posix.h"

namespace replivo::fs {

FaultyFileSystem::FaultyFileSystem() : backend_(NewPosixFileSystem(calls_)) {}

std::unique_ptr<DirectorySearch> FaultyFileSystem::OpenSearch(const std::string& folder, int& error) {
  return backend_->OpenSearch(folder, error);
}

Look FaultyFileSystem::Info(const std::string& path) { return backend_->Info(path); }

std::unique_ptr<Folder> FaultyFileSystem::OpenFolder(const std::string& path, int& error) {
  return backend_->OpenFolder(path, error);
}

Look FaultyFileSystem::InfoAt(const Folder& folder, const std::string& name) {
  return backend_->InfoAt(folder, name);
}

int FaultyFileSystem::MakeFolder(const std::string& path) { return backend_->MakeFolder(path); }

int FaultyFileSystem::CopyFile(const std::string& source, const std::string& destination,
                               const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) {
  return backend_->CopyFile(source, destination, progress, cancel);
}

}  // namespace replivo::fs
