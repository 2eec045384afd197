// The POSIX backend: directory search over openat/getdents64, looks
// over fstatat, folders over mkdirat, the copy of posix_copy.cpp (by
// path, or relative to two open folders) with its check of a source, and the
// write-back of posix_write_back.h. Every path goes through AtPath, so that
// paths past PATH_MAX work like short ones; folders below an open one are
// opened as posix_beneath.h says.
#include "platform/fs/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/fs/posix_beneath.h"
#include "platform/fs/posix_copy.h"
#include "platform/fs/posix_long_path.h"
#include "platform/fs/posix_replace.h"
#include "platform/fs/posix_write_back.h"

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

// File systems whose calls go over a network, or to a FUSE daemon (sshfs,
// and whatever it serves), by statfs type. Everything else is a disk or
// the memory of this machine.
bool IsNetworkKind(unsigned long type) {
  switch (type & 0xffffffffUL) {
    case 0x6969:      // NFS
    case 0x517b:      // SMB (smbfs)
    case 0xff534d42:  // CIFS
    case 0xfe534d42:  // SMB2 (ksmbd's clients, cifs over SMB2+)
    case 0x65735546:  // FUSE
    case 0x00c36400:  // Ceph
    case 0x5346414f:  // AFS
    case 0x6b414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x01021997:  // 9P (v9fs)
    case 0x0bd00bd0:  // Lustre
    case 0x20030528:  // OrangeFS
    case 0x564c:      // NCP
      return true;
    default:
      return false;
  }
}

Look LookOf(int result, const struct stat& info) {
  if (result != 0) return LookOfError(LastError());
  return Look::Found(PathInfo{S_ISDIR(info.st_mode), TimeOf(info), static_cast<std::int64_t>(info.st_size)});
}

// Reads the folder's entries a buffer at a time straight from the kernel:
// readdir's stream would cost three more calls for each folder opened (a
// stat, two fcntl) and a copy of each entry.
class PosixDirectorySearch final : public DirectorySearch {
 public:
  PosixDirectorySearch(int fd, FolderId id) : fd_(fd), id_(id), buffer_(new std::uint64_t[kBufferWords]) {}
  ~PosixDirectorySearch() override { ::close(fd_); }
  PosixDirectorySearch(const PosixDirectorySearch&) = delete;
  PosixDirectorySearch& operator=(const PosixDirectorySearch&) = delete;

  bool Next(DirEntry& entry) override {
    if (error_ != 0 || ended_) return false;
    if (at_ == filled_) {
      const ssize_t got = ::getdents64(fd_, buffer_.get(), kBufferWords * sizeof(std::uint64_t));
      // A folder removed while it is read ends like one read to its end, as
      // readdir has it.
      if (got == 0 || (got < 0 && errno == ENOENT)) {
        ended_ = true;
        return false;
      }
      if (got < 0) {
        error_ = LastError();
        return false;
      }
      at_ = 0;
      filled_ = static_cast<std::size_t>(got);
    }
    const auto* found = reinterpret_cast<const struct dirent64*>(reinterpret_cast<const char*>(buffer_.get()) + at_);
    at_ += found->d_reclen;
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
  // As readdir's; 8-byte words, so that every entry is aligned.
  static constexpr std::size_t kBufferWords = 32 * 1024 / sizeof(std::uint64_t);

  bool TargetIsDirectory(const char* name) const {
    struct stat info;
    // Follows links; a dangling link is not a folder.
    return ::fstatat(fd_, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
  }

  const int fd_;
  const FolderId id_;
  const std::unique_ptr<std::uint64_t[]> buffer_;
  std::size_t at_ = 0, filled_ = 0;  // the entries read and not yet given lie in [at_, filled_)
  bool ended_ = false;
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

// The settings verbs too (settings_disk.h): the one backend of this
// platform answers both interfaces.
class PosixFileSystem final : public FileSystem, public SettingsDisk {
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
    const FolderId id{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return std::make_unique<PosixDirectorySearch>(fd, id);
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

  std::unique_ptr<Folder> OpenFolderBeneath(const Folder& root, const std::string& relative, int& error) override {
    const auto* own = dynamic_cast<const PosixFolder*>(&root);
    if (own == nullptr) return FileSystem::OpenFolderBeneath(root, relative, error);
    const int fd = OpenFolderBeneathPosix(calls_, own->fd(), relative, no_openat2_, error);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixFolder>(root.path() + relative, fd);
  }

  bool OnLocalDisk(const Folder& folder) override {
    const auto* own = dynamic_cast<const PosixFolder*>(&folder);
    if (own == nullptr) return FileSystem::OnLocalDisk(folder);
    struct statfs info;
    // A file system that does not say what it is counts as local.
    if (calls_.Fstatfs(own->fd(), &info) != 0) return true;
    return !IsNetworkKind(static_cast<unsigned long>(info.f_type));
  }

  int MakeFolderAt(const Folder& parent, const std::string& name) override {
    const auto* own = dynamic_cast<const PosixFolder*>(&parent);
    if (own == nullptr) return FileSystem::MakeFolderAt(parent, name);
    // mkdirat follows no link at the name: one there is EEXIST.
    return calls_.Mkdirat(own->fd(), name.c_str(), 0777) == 0 ? 0 : LastError();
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

  int CheckReadable(const std::string& source) override { return CheckReadablePosix(calls_, source); }

  int CheckReadableAt(const Folder& folder, const std::string& name) override {
    const auto* own = dynamic_cast<const PosixFolder*>(&folder);
    if (own == nullptr) return FileSystem::CheckReadableAt(folder, name);
    return CheckReadableAtPosix(calls_, own->fd(), name.c_str());
  }

  std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, int& error) override {
    return ReadSmallFilePosix(calls_, path, limit, error);
  }

  std::optional<std::string> ReadWholeFile(const std::string& path, int& error) override {
    return ReadWholeFilePosix(calls_, path, error);
  }

  int ReplaceFile(const std::string& path, std::string_view contents) override {
    return ReplaceFilePosix(calls_, path, contents);
  }

  int MakeSettingsFolder(const std::string& folder) override { return MakeFolders(folder); }

  int CopyFileAt(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                 const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) override {
    const auto* from = dynamic_cast<const PosixFolder*>(&source_folder);
    const auto* to = dynamic_cast<const PosixFolder*>(&dest_folder);
    if (from == nullptr || to == nullptr) {
      return FileSystem::CopyFileAt(source_folder, dest_folder, name, progress, cancel);
    }
    return CopyFileAtPosix(calls_, from->fd(), to->fd(), name, progress, cancel);
  }

  std::unique_ptr<WriteBack> OpenWriteBack(const std::string& root, int& error) override {
    return PosixWriteBack::Open(calls_, root, error);
  }

  int CopyFileFlushed(const std::string& source, const std::string& destination, const CopyProgress& progress,
                      const std::atomic<std::int32_t>* cancel, WriteBack& write_back) override {
    auto* own = dynamic_cast<PosixWriteBack*>(&write_back);
    if (own == nullptr) return FileSystem::CopyFileFlushed(source, destination, progress, cancel, write_back);
    return CopyFilePosix(calls_, source, destination, progress, cancel, own);
  }

  int CopyFileAtFlushed(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                        const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                        WriteBack& write_back) override {
    const auto* from = dynamic_cast<const PosixFolder*>(&source_folder);
    const auto* to = dynamic_cast<const PosixFolder*>(&dest_folder);
    auto* own = dynamic_cast<PosixWriteBack*>(&write_back);
    if (own == nullptr) {
      return FileSystem::CopyFileAtFlushed(source_folder, dest_folder, name, progress, cancel, write_back);
    }
    if (from == nullptr || to == nullptr) {
      return CopyFileFlushed(source_folder.path() + name, dest_folder.path() + name, progress, cancel, write_back);
    }
    return CopyFileAtPosix(calls_, from->fd(), to->fd(), name, progress, cancel, own);
  }

  int CopyNewFileAt(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                    const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                    WriteBack* write_back) override {
    const auto* from = dynamic_cast<const PosixFolder*>(&source_folder);
    const auto* to = dynamic_cast<const PosixFolder*>(&dest_folder);
    auto* own = dynamic_cast<PosixWriteBack*>(write_back);
    if (from == nullptr || to == nullptr || (write_back != nullptr && own == nullptr)) {
      return FileSystem::CopyNewFileAt(source_folder, dest_folder, name, progress, cancel, write_back);
    }
    return CopyFileAtPosix(calls_, from->fd(), to->fd(), name, progress, cancel, own, /*new_name=*/true);
  }

  int Flush(WriteBack& write_back) override {
    auto* own = dynamic_cast<PosixWriteBack*>(&write_back);
    return own == nullptr ? FileSystem::Flush(write_back) : own->Flush();
  }

 private:
  PosixCalls& calls_;
  std::atomic<bool> no_openat2_{false};  // the kernel has no openat2
};

}  // namespace

std::unique_ptr<FileSystem> NewPosixFileSystem(PosixCalls& calls) {
  return std::make_unique<PosixFileSystem>(calls);
}

std::unique_ptr<SettingsDisk> NewPosixSettingsDisk(PosixCalls& calls) {
  return std::make_unique<PosixFileSystem>(calls);
}

namespace {

PosixFileSystem& Backend() {
  static PosixFileSystem file_system(RealPosixCalls());
  return file_system;
}

}  // namespace

FileSystem& Default() { return Backend(); }

SettingsDisk& DefaultSettingsDisk() { return Backend(); }

}  // namespace replivo::fs
