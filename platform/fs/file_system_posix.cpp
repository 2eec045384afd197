// The POSIX backend: directory search over opendir/readdir, attributes and
// times over stat, folders over mkdir, and the copy of posix_copy.cpp.
#include "platform/fs/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/fs/posix_copy.h"
#include "platform/fs/posix_replace.h"

namespace replivo::fs {

namespace {

int LastError() { return errno != 0 ? errno : EIO; }

FileTime TimeOf(const struct stat& info) {
  return FileTime{static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int32_t>(info.st_mtim.tv_nsec)};
}

class PosixDirectorySearch final : public DirectorySearch {
 public:
  PosixDirectorySearch(DIR* dir, FolderId id) : dir_(dir), id_(id) {}
  ~PosixDirectorySearch() override { ::closedir(dir_); }
  PosixDirectorySearch(const PosixDirectorySearch&) = delete;
  PosixDirectorySearch& operator=(const PosixDirectorySearch&) = delete;

  bool Next(DirEntry& entry) override {
    // A read error ends the search like its end does: the caller has no
    // other use for it than to stop.
    const struct dirent* found = ::readdir(dir_);
    if (found == nullptr) return false;
    entry.name.assign(found->d_name);
    switch (found->d_type) {
      case DT_DIR:
        entry.is_directory = true;
        break;
      case DT_LNK:      // a link to a folder counts as a folder
      case DT_UNKNOWN:  // file systems that do not fill d_type
        entry.is_directory = TargetIsDirectory(found->d_name);
        break;
      default:
        entry.is_directory = false;
        break;
    }
    return true;
  }

  FolderId Id() const override { return id_; }

 private:
  bool TargetIsDirectory(const char* name) const {
    struct stat info;
    // Follows links; a dangling link is not a folder.
    return ::fstatat(::dirfd(dir_), name, &info, 0) == 0 && S_ISDIR(info.st_mode);
  }

  DIR* dir_;
  FolderId id_;
};

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(PosixCalls& calls) : calls_(calls) {}

  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    // opendir opens with O_DIRECTORY, so a pipe given as folder fails with
    // ENOTDIR instead of blocking.
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) {
      error = LastError();
      return nullptr;
    }
    struct stat info;
    if (::fstat(::dirfd(dir), &info) != 0) {
      error = LastError();
      ::closedir(dir);
      return nullptr;
    }
    const FolderId id{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return std::make_unique<PosixDirectorySearch>(dir, id);
  }

  std::optional<bool> IsDirectoryAt(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return S_ISDIR(info.st_mode);
  }

  std::optional<PathInfo> Info(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return PathInfo{S_ISDIR(info.st_mode), TimeOf(info), static_cast<std::int64_t>(info.st_size)};
  }

  int MakeFolder(const std::string& path) override {
    // 0777 less the umask, as any program's new folder.
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : LastError();
  }

  std::optional<FileTime> LastWriteTime(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return TimeOf(info);
  }

  int CopyFile(const std::string& source, const std::string& destination, const CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override {
    return CopyFilePosix(calls_, source, destination, progress, cancel);
  }

  std::optional<std::string> ReadWholeFile(const std::string& path, int& error) override {
    return ReadWholeFilePosix(calls_, path, error);
  }

  int ReplaceFile(const std::string& path, std::string_view contents) override {
    return ReplaceFilePosix(calls_, path, contents);
  }

 private:
  PosixCalls& calls_;
};

}  // namespace

std::unique_ptr<FileSystem> NewPosixFileSystem(PosixCalls& calls) {
  return std::make_unique<PosixFileSystem>(calls);
}

FileSystem& Default() {
  static PosixFileSystem file_system(RealPosixCalls());
  return file_system;
}

}  // namespace replivo::fs
