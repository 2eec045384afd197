// A FileSystem that forwards every verb to another one: the base of every
// decorator (a layer that shuts a run down, one that counts what the copies
// move, a test's double), which then shows only the verbs it changes:
//
//   class NoSpace : public fs::FileSystemWrapper {
//    public:
//     using FileSystemWrapper::FileSystemWrapper;
//     int CopyFile(const std::string&, const std::string&, const fs::CopyProgress&,
//                  const std::atomic<std::int32_t>*) override { return ENOSPC; }
//   };
//   NoSpace disk(fs::Default());
//
// Every verb goes to the target, the relative looks too (a folder that the
// target opened is handed back to the target), and so do OpenWriteBack and
// Flush (a write-back that the target opened goes back to the target); a
// wrapper that changes what a path looks like overrides Info and, for the
// relative looks, InfoAt (or OpenFolder, so that FileSystem's InfoAt sends
// them through Info). CopyFileAt, CheckReadableAt and the flushed copies are
// the exceptions: they keep FileSystem's defaults, which go through CopyFile,
// CopyFileAt and CheckReadable (of the joined paths), so that a wrapper that
// changes one of those changes its relative and flushed forms too (a
// decorator that must hand the open folders or the write-back on forwards
// them itself, as ClosableFileSystem does).
//
// Thread rules are those of the target plus whatever the override adds.
#pragma once

#include "platform/fs/file_system.h"

namespace replivo::fs {

class FileSystemWrapper : public FileSystem {
 public:
  // `target` must outlive the wrapper.
  explicit FileSystemWrapper(FileSystem& target) : target_(&target) {}

  FileSystem& target() const { return *target_; }

  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    return target_->OpenSearch(folder, error);
  }
  Look Info(const std::string& path) override { return target_->Info(path); }
  std::unique_ptr<Folder> OpenFolder(const std::string& path, int& error) override {
    return target_->OpenFolder(path, error);
  }
  Look InfoAt(const Folder& folder, const std::string& name) override { return target_->InfoAt(folder, name); }
  int MakeFolder(const std::string& path) override { return target_->MakeFolder(path); }
  // The folders of a tree that is written to, reached by the target from
  // its root: a wrapper that changes MakeFolder or OpenFolder for the
  // destination changes these too (the base's defaults go through them).
  std::unique_ptr<Folder> OpenFolderBeneath(const Folder& root, const std::string& relative, int& error) override {
    return target_->OpenFolderBeneath(root, relative, error);
  }
  int MakeFolderAt(const Folder& parent, const std::string& name) override {
    return target_->MakeFolderAt(parent, name);
  }
  int CopyFile(const std::string& source, const std::string& destination, const CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override {
    return target_->CopyFile(source, destination, progress, cancel);
  }
  int CheckReadable(const std::string& source) override { return target_->CheckReadable(source); }
  std::unique_ptr<WriteBack> OpenWriteBack(const std::string& root, int& error) override {
    return target_->OpenWriteBack(root, error);
  }
  int Flush(WriteBack& write_back) override { return target_->Flush(write_back); }
  std::optional<std::string> ReadWholeFile(const std::string& path, int& error) override {
    return target_->ReadWholeFile(path, error);
  }
  int ReplaceFile(const std::string& path, std::string_view contents) override {
    return target_->ReplaceFile(path, contents);
  }
  std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, int& error) override {
    return target_->ReadSmallFile(path, limit, error);
  }

 protected:
  // For a decorator whose target may change while no one uses it.
  void SetTarget(FileSystem& target) { target_ = &target; }

 private:
  FileSystem* target_;
};

}  // namespace replivo::fs
