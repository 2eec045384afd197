// A FileSystem that forwards every verb to another one: the base of every
// decorator (a layer that shuts a run down, a test's double), which then
// shows only the verbs it changes:
//
//   class NoSpace : public fs::FileSystemWrapper {
//    public:
//     using FileSystemWrapper::FileSystemWrapper;
//     int ForwardCopy(const fs::CopyRequest&) override { return ENOSPC; }
//   };
//   NoSpace disk(fs::Default());
//
// The forwarding rule: every verb goes to the target in the form it was
// asked in, so that a wrapper runs the target's own code, the relative
// verbs on the folders the target opened included, and the flushed copies
// with the write-back the target opened. The verbs that come in several
// forms, by path and relative to an open folder (Info and InfoAt,
// MakeFolder and MakeFolderAt, CheckReadable and CheckReadableAt; CopyFile,
// CopyFileAt, their flushed forms and CopyNewFileAt), meet a wrapper in one
// place each, the Forward* members below: a wrapper that changes such a verb overrides that
// member and so changes every form; the forms themselves cannot be
// overridden, so no wrapper can change one and let another pass. A folder
// that holds only its path (one that a wrapper's own OpenFolder made through
// the base's default) is fine to hand to the target: its relative verbs then
// go by the joined path.
//
// OpenFolder and OpenFolderBeneath are forwarded as they are; a wrapper that
// changes what a path leads to overrides both. OpenWriteBack and Flush are
// forwarded as they are too (a write-back that the target opened goes back
// to the target), and so is OnLocalDisk.
//
// Thread rules are those of the target plus whatever the override adds.
#pragma once

#include <string>

#include "platform/fs/file_system.h"

namespace replivo::fs {

// Where one of the two-form verbs acts: a path, or a name in a folder that a
// file system opened.
class Place {
 public:
  explicit Place(const std::string& path) : path_(&path) {}
  Place(const Folder& folder, const std::string& name) : folder_(&folder), name_(&name) {}

  // The path in both forms (for the relative one the folder's path joined
  // with the name, made when first asked; a folder's path is never empty).
  const std::string& path() const {
    if (folder_ == nullptr) return *path_;
    if (joined_.empty()) joined_ = folder_->path() + *name_;
    return joined_;
  }
  // The open folder and the name in it; nullptr for the by-path form.
  const Folder* folder() const { return folder_; }
  const std::string& name() const { return *name_; }

  // The verb on `disk`, in the form it was asked in.
  Look InfoOn(FileSystem& disk) const { return folder_ ? disk.InfoAt(*folder_, *name_) : disk.Info(*path_); }
  int MakeFolderOn(FileSystem& disk) const {
    return folder_ ? disk.MakeFolderAt(*folder_, *name_) : disk.MakeFolder(*path_);
  }
  int CheckReadableOn(FileSystem& disk) const {
    return folder_ ? disk.CheckReadableAt(*folder_, *name_) : disk.CheckReadable(*path_);
  }

 private:
  const std::string* path_ = nullptr;  // the by-path form
  const Folder* folder_ = nullptr;      // the relative form
  const std::string* name_ = nullptr;
  mutable std::string joined_;
};

// One copy, as CopyFile or CopyFileAt, or their flushed forms, or
// CopyNewFileAt, asked for it.
class CopyRequest {
 public:
  // CopyNewFileAt's (new_name()); `write_back` may be null.
  struct NewName {};
  CopyRequest(NewName, const Folder& source_folder, const Folder& dest_folder, const std::string& name,
              const CopyProgress& progress, const std::atomic<std::int32_t>* cancel, WriteBack* write_back)
      : CopyRequest(source_folder, dest_folder, name, progress, cancel, write_back) {
    new_name_ = true;
  }
  // `write_back`: the flushed form's (CopyFileFlushed, CopyFileAtFlushed);
  // null for a plain copy.
  CopyRequest(const std::string& source, const std::string& destination, const CopyProgress& progress,
              const std::atomic<std::int32_t>* cancel, WriteBack* write_back = nullptr)
      : source_(source), destination_(destination), progress_(&progress), cancel_(cancel), write_back_(write_back) {}
  CopyRequest(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
              const CopyProgress& progress, const std::atomic<std::int32_t>* cancel, WriteBack* write_back = nullptr)
      : source_(source_folder, name),
        destination_(dest_folder, name),
        progress_(&progress),
        cancel_(cancel),
        write_back_(write_back) {}

  const Place& source() const { return source_; }
  const Place& destination() const { return destination_; }
  const CopyProgress& progress() const { return *progress_; }
  const std::atomic<std::int32_t>* cancel() const { return cancel_; }
  WriteBack* write_back() const { return write_back_; }
  // A copy that must not replace anything (CopyNewFileAt).
  bool new_name() const { return new_name_; }

  // The same copy reporting to `progress` instead; `progress` must outlive
  // the result.
  CopyRequest WithProgress(const CopyProgress& progress) const {
    CopyRequest copy = *this;
    copy.progress_ = &progress;
    return copy;
  }

  // The copy on `disk`, in the form it was asked in.
  int On(FileSystem& disk) const {
    if (source_.folder() != nullptr) {
      if (new_name_) {
        return disk.CopyNewFileAt(*source_.folder(), *destination_.folder(), source_.name(), *progress_, cancel_,
                                  write_back_);
      }
      if (write_back_ != nullptr) {
        return disk.CopyFileAtFlushed(*source_.folder(), *destination_.folder(), source_.name(), *progress_, cancel_,
                                      *write_back_);
      }
      return disk.CopyFileAt(*source_.folder(), *destination_.folder(), source_.name(), *progress_, cancel_);
    }
    if (write_back_ != nullptr) {
      return disk.CopyFileFlushed(source_.path(), destination_.path(), *progress_, cancel_, *write_back_);
    }
    return disk.CopyFile(source_.path(), destination_.path(), *progress_, cancel_);
  }

 private:
  Place source_;
  Place destination_;
  const CopyProgress* progress_;
  const std::atomic<std::int32_t>* cancel_;
  WriteBack* write_back_;
  bool new_name_ = false;
};

class FileSystemWrapper : public FileSystem {
 public:
  // `target` must outlive the wrapper.
  explicit FileSystemWrapper(FileSystem& target) : target_(&target) {}
  // A wrapper over another wrapper; without this, that one would be copied
  // (and its target wrapped in its place).
  explicit FileSystemWrapper(FileSystemWrapper& target) : target_(&target) {}
  FileSystemWrapper(const FileSystemWrapper&) = delete;
  FileSystemWrapper& operator=(const FileSystemWrapper&) = delete;

  FileSystem& target() const { return *target_; }

  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    return target_->OpenSearch(folder, error);
  }
  std::unique_ptr<Folder> OpenFolder(const std::string& path, int& error) override {
    return target_->OpenFolder(path, error);
  }
  std::unique_ptr<Folder> OpenFolderBeneath(const Folder& root, const std::string& relative, int& error) override {
    return target_->OpenFolderBeneath(root, relative, error);
  }
  std::unique_ptr<WriteBack> OpenWriteBack(const std::string& root, int& error) override {
    return target_->OpenWriteBack(root, error);
  }
  int Flush(WriteBack& write_back) override { return target_->Flush(write_back); }
  bool OnLocalDisk(const Folder& folder) override { return target_->OnLocalDisk(folder); }
  std::optional<std::string> ReadWholeFile(const std::string& path, int& error) override {
    return target_->ReadWholeFile(path, error);
  }

  // The verbs of several forms, each form through its Forward* member.
  Look Info(const std::string& path) final { return ForwardInfo(Place(path)); }
  Look InfoAt(const Folder& folder, const std::string& name) final { return ForwardInfo(Place(folder, name)); }
  int MakeFolder(const std::string& path) final { return ForwardMakeFolder(Place(path)); }
  int MakeFolderAt(const Folder& parent, const std::string& name) final {
    return ForwardMakeFolder(Place(parent, name));
  }
  int CheckReadable(const std::string& source) final { return ForwardCheckReadable(Place(source)); }
  int CheckReadableAt(const Folder& folder, const std::string& name) final {
    return ForwardCheckReadable(Place(folder, name));
  }
  int CopyFile(const std::string& source, const std::string& destination, const CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) final {
    return ForwardCopy(CopyRequest(source, destination, progress, cancel));
  }
  int CopyFileAt(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                 const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) final {
    return ForwardCopy(CopyRequest(source_folder, dest_folder, name, progress, cancel));
  }
  int CopyFileFlushed(const std::string& source, const std::string& destination, const CopyProgress& progress,
                      const std::atomic<std::int32_t>* cancel, WriteBack& write_back) final {
    return ForwardCopy(CopyRequest(source, destination, progress, cancel, &write_back));
  }
  int CopyFileAtFlushed(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                        const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                        WriteBack& write_back) final {
    return ForwardCopy(CopyRequest(source_folder, dest_folder, name, progress, cancel, &write_back));
  }
  int CopyNewFileAt(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                    const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                    WriteBack* write_back) final {
    return ForwardCopy(CopyRequest(CopyRequest::NewName{}, source_folder, dest_folder, name, progress, cancel,
                                   write_back));
  }

 protected:
  // What the two-form verbs do; each default hands the call on to the
  // target in its own form.
  virtual Look ForwardInfo(const Place& place) { return place.InfoOn(*target_); }
  virtual int ForwardMakeFolder(const Place& place) { return place.MakeFolderOn(*target_); }
  virtual int ForwardCheckReadable(const Place& place) { return place.CheckReadableOn(*target_); }
  virtual int ForwardCopy(const CopyRequest& copy) { return copy.On(*target_); }

  // For a decorator whose target may change while no one uses it.
  void SetTarget(FileSystem& target) { target_ = &target; }

 private:
  FileSystem* target_;
};

}  // namespace replivo::fs
