// The POSIX backend: directory search over openat/fdopendir/readdir, looks
// over fstatat, folders over mkdirat, and the copy of posix_copy.cpp. Every
// path goes through AtPath, so that paths past PATH_MAX work like short ones.
#include "platform/fs/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/posix_copy.h"
#include "platform/fs/posix_long_path.h"
#include "platform/fs/posix_replace.h"

namespace replivo::fs {

namespace {

int LastError() { return errno != 0 ? errno : EIO; }

FileTime TimeOf(const struct stat& info) {
  return FileTime{static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int32_t>(info.st_mtim.tv_nsec)};
}

// ENOENT: no such entry; ENOTDIR: a file stands where a folder on the path
// would be, so there is no such entry either. Anything else (EACCES, EIO,
// ELOOP, ENAMETOOLONG ...) says nothing about the path.
Look LookOfError(int code) {
  return code == ENOENT || code == ENOTDIR ? Look::Missing(code) : Look::Failed(code);
}

Look LookOf(int result, const struct stat& info) {
  if (result != 0) return LookOfError(LastError());
  return Look::Found(PathInfo{S_ISDIR(info.st_mode), TimeOf(info), static_cast<std::int64_t>(info.st_size)});
}

class PosixDirectorySearch final : public DirectorySearch {
 public:
  PosixDirectorySearch(DIR* dir, FolderId id) : dir_(dir), id_(id) {}
  ~PosixDirectorySearch() override { ::closedir(dir_); }
  PosixDirectorySearch(const PosixDirectorySearch&) = delete;
  PosixDirectorySearch& operator=(const PosixDirectorySearch&) = delete;

  bool Next(DirEntry& entry) override {
    if (error_ != 0) return false;
    // readdir tells its end from its failure only through errno.
    errno = 0;
    const struct dirent* found = ::readdir(dir_);
    if (found == nullptr) {
      error_ = errno;
      return false;
    }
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
  int Error() const override { return error_; }

 private:
  bool TargetIsDirectory(const char* name) const {
    struct stat info;
    // Follows links; a dangling link is not a folder.
    return ::fstatat(::dirfd(dir_), name, &info, 0) == 0 && S_ISDIR(info.st_mode);
  }

  DIR* dir_;
  FolderId id_;
  int error_ = 0;
};

// A folder held open for looks relative to it; O_PATH needs no read
// permission, only the search permission a look needs anyway.
class PosixFolder final : public Folder {
 public:
  PosixFolder(const std::string& path, int fd) : Folder(path), fd_(fd) {}
  ~PosixFolder() override { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

const std::string kRoot = "/";

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(PosixCalls& calls) : calls_(calls) {}

  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    const AtPath at(calls_, folder.empty() ? kRoot : folder);
    if (at.error() != 0) {
      error = at.error();
      return nullptr;
    }
    // O_DIRECTORY, so a pipe given as folder fails with ENOTDIR instead of
    // blocking.
    const int fd = calls_.Openat(at.dirfd(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
      error = LastError();
      return nullptr;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
      error = LastError();
      ::close(fd);
      return nullptr;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      error = LastError();
      ::close(fd);
      return nullptr;
    }
    const FolderId id{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return std::make_unique<PosixDirectorySearch>(dir, id);
  }

  Look Info(const std::string& path) override {
    const AtPath at(calls_, path);
    if (at.error() != 0) return LookOfError(at.error());
    struct stat info;
    return LookOf(calls_.Fstatat(at.dirfd(), at.name(), &info, 0), info);
  }

  std::unique_ptr<Folder> OpenFolder(const std::string& path, int& error) override {
    const AtPath at(calls_, path.empty() ? kRoot : path);
    if (at.error() != 0) {
      error = at.error();
      return nullptr;
    }
    const int fd = calls_.Openat(at.dirfd(), at.name(), kFolderFlags, 0);
    if (fd < 0) {
      error = LastError();
      return nullptr;
    }
    return std::make_unique<PosixFolder>(path, fd);
  }

  Look InfoAt(const Folder& folder, const std::string& name) override {
    const auto* own = dynamic_cast<const PosixFolder*>(&folder);
    if (own == nullptr) return FileSystem::InfoAt(folder, name);
    struct stat info;
    return LookOf(calls_.Fstatat(own->fd(), name.c_str(), &info, 0), info);
  }

  int MakeFolder(const std::string& path) override {
    const AtPath at(calls_, path);
    if (at.error() != 0) return at.error();
    // 0777 less the umask, as any program's new folder.
    return calls_.Mkdirat(at.dirfd(), at.name(), 0777) == 0 ? 0 : LastError();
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
