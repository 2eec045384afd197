#include "platform/fs/posix_copy.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/fs/posix_io.h"
#include "platform/fs/posix_long_path.h"

namespace replivo::fs {

namespace {

using posix::LastError;
using posix::RetryOnSignal;
using posix::TempPath;
using posix::WriteAll;

// The read/write fallback's buffer: sized to the file between these bounds,
// so the many small files of a tree do not each pay for a large allocation.
constexpr std::size_t kMinBuffer = std::size_t{64} << 10;
constexpr std::size_t kMaxBuffer = std::size_t{1} << 20;

// Names are unique per process by their counter; the pid and the random part
// keep two processes (or a leftover of a crashed run) apart. EEXIST is then
// only a remote chance, retried a few times.
constexpr int kTempAttempts = 16;

bool Cancelled(const std::atomic<std::int32_t>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed) != 0;
}

int RefuseNonRegular(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return 0;
  return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

// copy_file_range refusals after which plain read/write can still do the job.
// Falling back is harmless even when a refusal hides a real fault: the same
// fault then shows in read or write. Both offsets have advanced by what was
// copied, so the fallback goes on from there.
bool KernelCopyRefused(int error) {
  // Source and destination on different file systems: kernels before 5.3,
  // and 5.19 onwards when the two are of different types.
  if (error == EXDEV) return true;
  // A kernel before 4.5, or a seccomp filter that hides the call.
  if (error == ENOSYS) return true;
  // A file system without support (ENOTSUP has the same value on Linux).
  if (error == EOPNOTSUPP || error == ENOTSUP) return true;
  // A file system or kind of file the call does not handle.
  if (error == EINVAL) return true;
  // Some container seccomp profiles refuse the call this way.
  return error == EPERM;
}

// Errors of fchmod that say the destination cannot hold permission bits,
// not that the copy went wrong; the bits are best effort.
bool PermissionBitsUnsupported(int error) {
  // FAT through some FUSE drivers: no chmod operation at all.
  if (error == ENOSYS) return true;
  // FAT, exFAT and other drivers that refuse it outright.
  if (error == EOPNOTSUPP || error == ENOTSUP) return true;
  // vfat without "quiet", CIFS and NFS mounts that map every file to one owner.
  if (error == EPERM) return true;
  // Drivers that take only some bit patterns (FAT's read-only bit alone).
  return error == EINVAL;
}

// linkat refusals of a file system without hard links (vfat, exFAT, some
// FUSE file systems), after which a rename still puts the file in place.
bool LinksRefused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EMLINK;
}

// O_TMPFILE refusals after which a named temporary file still does the job.
bool UnnamedFileRefused(int error) {
  // The file system has no unnamed files: vfat, exFAT, most FUSE file
  // systems, NFS before 4.2, CIFS.
  if (error == EOPNOTSUPP || error == ENOTSUP) return true;
  // A kernel before 3.11 does not know the flag and sees O_DIRECTORY with
  // write access, which it refuses this way.
  if (error == EISDIR) return true;
  // Kernels and file systems that reject the flag combination as unknown.
  return error == EINVAL;
}

// File systems whose files ignore O_NONBLOCK and whose close reports no
// write error: disks and memory of this machine. Network and FUSE file
// systems are not among them (their server or daemon may honour the flag or
// write back at close); nor is anything unknown.
bool IsLocalKind(long type) {
  switch (static_cast<unsigned long>(type) & 0xffffffffUL) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 share it
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:  // container roots; their layers are local disks
    case 0x2fc12fc1:             // ZFS
    case 0xca451a4e:             // bcachefs
    case REISERFS_SUPER_MAGIC:
    case 0x3153464a:  // JFS
      return true;
    default:
      return false;
  }
}

// Whether the file system of `fd` is local (IsLocalKind). A failing fstatfs
// counts as not local, the side on which nothing is skipped. With
// `remember`, the answers are kept per thread by device (a handful: the
// source's and the destination's file systems, mostly). A device number can
// come back with another mount (anonymous numbers of tmpfs and FUSE mounts
// are handed out again), so only answers whose staleness costs nothing that
// matters are remembered: see the callers.
bool OnLocalFileSystem(PosixCalls& calls, int fd, dev_t device, bool remember) {
  struct Known {
    dev_t device = 0;
    bool local = false;
    bool used = false;
  };
  thread_local Known known[4];
  thread_local unsigned next = 0;
  if (remember) {
    for (const Known& entry : known) {
      if (entry.used && entry.device == device) return entry.local;
    }
  }
  struct statfs info;
  if (calls.Fstatfs(fd, &info) != 0) return false;
  const bool local = IsLocalKind(info.f_type);
  if (remember) known[next++ % std::size(known)] = Known{device, local, true};
  return local;
}

// Unnamed files are linked into place through /proc/self/fd (AT_EMPTY_PATH
// would need a privilege). Without procfs, as in a bare chroot, they could
// never be named, so none is made.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// A descriptor closed on every path out.
class Descriptor {
 public:
  Descriptor(PosixCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  // 0 or the error of close. A close that reports EINTR has still released
  // the descriptor on Linux, and retrying could close someone else's.
  int Close() {
    if (fd_ < 0) return 0;
    const int result = calls_.Close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) return LastError();
    return 0;
  }

 private:
  PosixCalls& calls_;
  int fd_;
};

// The open source. O_NONBLOCK, which kept the open from blocking on a pipe
// swapped in, is cleared where it could matter.
struct Source {
  Source(PosixCalls& calls, int fd) : fd(calls, fd) {}
  Descriptor fd;
  bool nonblocking = true;

  // Setting the status flags to O_RDONLY's 0 clears O_NONBLOCK and nothing
  // else: no other status flag was asked for at open.
  int Block(PosixCalls& calls) {
    if (calls.SetStatusFlags(fd.get(), 0) != 0) return LastError();
    nonblocking = false;
    return 0;
  }
};

// A file as the *at calls name it: a folder descriptor (or AT_FDCWD) and a
// name relative to it.
struct AtName {
  int folder;
  const char* relative;
  int dirfd() const { return folder; }
  const char* name() const { return relative; }
};

// Where the data goes until it is complete, and how it gets the
// destination's name: removed (or, unnamed, simply closed) on every path out
// unless it took that name.
class Output {
 public:
  // `to` is the destination split for the *at calls; names relative to its
  // folder descriptor start with `folder` (the destination's folder when the
  // descriptor is the working folder's, else empty).
  // `new_name`: nothing may be replaced (CopyFileAtPosix).
  Output(PosixCalls& calls, const AtName& to, std::string folder, bool new_name)
      : calls_(calls), to_(to), folder_(std::move(folder)), fd_(calls, -1), new_name_(new_name) {}
  ~Output() {
    fd_.Close();
    if (!path_.empty()) calls_.Unlinkat(to_.dirfd(), path_.c_str(), 0);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Creates the file with `mode` (less the umask). An unnamed file takes
  // the final bits at once, since nobody can open it, and so does a named
  // one for a new name: the complete copy is there for the same readers a
  // moment later. Where the umask and the folder's default ACL take none
  // of the bits away, no fchmod follows, which on a network share costs
  // round trips of its own (sshfs follows each SETSTAT with a look). The
  // named file of an update takes only the owner's bits, so that nobody
  // else reads a half copy that may never replace the older one.
  int Create(mode_t mode, bool remember) {
    // A folder that refused an unnamed file is not asked again on this
    // thread: the copies of a run come folder by folder. Only folders named
    // by a path are remembered; a long path's descriptor tells no name.
    thread_local bool refused = false;
    thread_local std::string refused_folder;
    const bool by_name = remember && to_.dirfd() == AT_FDCWD;
    if (CanNameUnnamedFiles() && !(by_name && refused && refused_folder == folder_)) {
      const char* folder = folder_.empty() ? "." : folder_.c_str();
      const int fd = RetryOnSignal(
          [&] { return calls_.Openat(to_.dirfd(), folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); });
      if (fd >= 0) {
        fd_.Reset(fd);
        unnamed_ = true;
        return 0;
      }
      const int error = LastError();
      if (!UnnamedFileRefused(error)) return error;
      if (by_name) {
        refused = true;
        refused_folder = folder_;
      }
    }
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
      std::string path = TempPath(folder_);
      const int fd = RetryOnSignal([&] {
        return calls_.Openat(to_.dirfd(), path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             new_name_ ? mode : mode & 0700);
      });
      if (fd >= 0) {
        fd_.Reset(fd);
        path_ = std::move(path);
        return 0;
      }
      if (errno != EEXIST) return LastError();
    }
    return EEXIST;
  }

  int fd() const { return fd_.get(); }
  bool unnamed() const { return unnamed_; }

  // Gives the complete file the destination's name. `local` (asked of
  // unnamed files only): the file system reports no write error at close, so
  // none is waited for before the name is given.
  int Commit(bool local, bool remember) {
    if (!unnamed_) return new_name_ ? LinkIntoPlace() : RenameIntoPlace();
    // A network or FUSE file system may write back only at close and report
    // a failure there. Closing a duplicate runs that write-back (every close
    // does) while the file is still unnamed and can simply vanish.
    if (!local) {
      const int copy = calls_.Dup(fd_.get());
      if (copy < 0) return LastError();
      Descriptor duplicate(calls_, copy);
      if (const int error = duplicate.Close()) return error;
    }
    int error = LinkAs(to_.name(), remember);
    // linkat never replaces: EEXIST says the destination exists (an older
    // copy, or a name that appeared meanwhile). The complete file then takes
    // a temporary name and is renamed over it, which does replace; not for
    // a new name, whose EEXIST is the copy's.
    if (error != EEXIST || new_name_) return error;
    for (int attempt = 0;; ++attempt) {
      if (attempt == kTempAttempts) return EEXIST;
      std::string path = TempPath(folder_);
      error = LinkAs(path.c_str(), remember);
      if (error == 0) {
        path_ = std::move(path);
        break;
      }
      if (error != EEXIST) return error;
    }
    return RenameIntoPlace();
  }

 private:
  // Links the unnamed file under `name`, relative to the destination's
  // folder descriptor; 0 or the error. By the descriptor itself where the
  // process may (CAP_DAC_READ_SEARCH): the lookups of /proc/self/fd cost
  // more than the link. Anyone else is refused with ENOENT, which a vanished
  // folder gives too: the path through procfs then tells which, and is kept
  // to once it works. Only over the real OS's table (`remember`), so that a
  // test's table sees the calls it breaks in their usual order.
  int LinkAs(const char* name, bool remember) {
    static std::atomic<bool> empty_path_refused{false};
    const bool try_empty_path = remember && !empty_path_refused.load(std::memory_order_relaxed);
    if (try_empty_path) {
      if (calls_.Linkat(fd_.get(), "", to_.dirfd(), name, AT_EMPTY_PATH) == 0) return 0;
      if (errno != ENOENT) return LastError();
    }
    char proc_path[40];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd_.get());
    if (calls_.Linkat(AT_FDCWD, proc_path, to_.dirfd(), name, AT_SYMLINK_FOLLOW) != 0) return LastError();
    if (try_empty_path) empty_path_refused.store(true, std::memory_order_relaxed);
    return 0;
  }

  // The named file of a new name: closed, then linked under the name,
  // which fails on anything there (its own name goes in the destructor).
  // Where the file system has no links, the name is looked at and the file
  // renamed into place.
  int LinkIntoPlace() {
    if (const int error = fd_.Close()) return error;
    if (calls_.Linkat(to_.dirfd(), path_.c_str(), to_.dirfd(), to_.name(), 0) == 0) return 0;
    const int error = LastError();
    if (!LinksRefused(error)) return error;
    struct stat there;
    if (calls_.Fstatat(to_.dirfd(), to_.name(), &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return LastError();
    return RenameIntoPlace();
  }

  // Closes the file (a late write error can surface there) and renames it
  // over the destination.
  int RenameIntoPlace() {
    if (const int error = fd_.Close()) return error;
    if (calls_.Renameat(to_.dirfd(), path_.c_str(), to_.dirfd(), to_.name()) != 0) return LastError();
    path_.clear();
    return 0;
  }

  PosixCalls& calls_;
  const AtName to_;
  const std::string folder_;
  Descriptor fd_;
  bool unnamed_ = false;
  std::string path_;  // the named file, relative to to_.dirfd(); empty once nothing is left to remove
  const bool new_name_;
};

// Moves the data, chunk by chunk, from the source's offset to that of
// `out`, and reports each chunk against the file's size.
class Mover {
 public:
  Mover(PosixCalls& calls, Source& in, int out, std::int64_t size, const CopyProgress& progress,
        const std::atomic<std::int32_t>* cancel)
      : calls_(calls), in_(in), out_(out), size_(size), progress_(progress), cancel_(cancel) {}

  // A flushed copy of a file of more than one chunk starts the write-back of
  // each chunk as it is written, so that the disk takes a large file while
  // the rest of it is copied, not only once it is all in the cache.
  void StartWriteBackOfChunks(PosixWriteBack* write_back) { write_back_ = write_back; }

  // The whole file from the start.
  int Dense() {
    // A size of 0 may be a pseudo-file whose length the kernel does not know
    // (procfs); copy_file_range copies nothing from those, reads are sure.
    kernel_copy_ = size_ != 0;
    return Move(0, size_, /*may_pass_end=*/true);
  }

  // Only the data between the holes, each piece at its own offset; the
  // holes come from writing nothing there and from setting the size.
  int Sparse() {
    std::int64_t position = 0;
    while (position < size_) {
      if (Cancelled(cancel_)) return ECANCELED;
      off_t data = calls_.Lseek(in_.fd.get(), position, SEEK_DATA);
      off_t hole = -1;
      if (data < 0) {
        if (errno == ENXIO) break;  // nothing but a hole from here on
        // No hole-finding here after all: the rest is copied as data.
        data = position;
        hole = size_;
      } else if (data >= size_) {
        break;
      } else {
        hole = calls_.Lseek(in_.fd.get(), data, SEEK_HOLE);
        if (hole < 0 || hole > size_) hole = static_cast<off_t>(size_);
      }
      if (calls_.Lseek(in_.fd.get(), data, SEEK_SET) < 0) return LastError();
      if (calls_.Lseek(out_, data, SEEK_SET) < 0) return LastError();
      if (const int error = Move(data, hole, /*may_pass_end=*/false)) return error;
      position = hole;
    }
    if (RetryOnSignal([&] { return calls_.Ftruncate(out_, static_cast<off_t>(size_)); }) != 0) {
      return LastError();
    }
    if (reported_ < size_ && progress_) progress_(size_, size_);
    return 0;
  }

 private:
  // Copies from `start` up to `end`. With `may_pass_end`, a file found
  // longer than its size (or of size 0) is read on to its true end.
  int Move(std::int64_t start, std::int64_t end, bool may_pass_end) {
    std::int64_t position = start;
    bool until_end = may_pass_end && end == 0;
    for (;;) {
      if (Cancelled(cancel_)) return ECANCELED;
      // A file that grows meanwhile is copied up to the size it had when
      // opened; the test after the copy finds the change.
      if (!until_end && position >= end) return 0;
      // Until the end: a modest buffer, since nearly every such file is truly
      // empty and a large one would be allocated for nothing.
      const std::size_t remaining = until_end ? kMinBuffer : static_cast<std::size_t>(end - position);

      ssize_t moved;
      if (kernel_copy_) {
        const std::size_t want = std::min(kCopyChunk, remaining);
        moved = RetryOnSignal([&] { return calls_.CopyFileRange(in_.fd.get(), out_, want); });
        if (moved < 0) {
          const int error = LastError();
          if (error == EAGAIN && in_.nonblocking) {
            if (const int block_error = in_.Block(calls_)) return block_error;
            continue;
          }
          if (!KernelCopyRefused(error)) return error;
          kernel_copy_ = false;
          continue;
        }
        if (moved == 0) {
          // The end came before the size: the file shrank, or its size is
          // not its length. Reads find out where the end really is.
          kernel_copy_ = false;
          until_end = may_pass_end;
          continue;
        }
      } else {
        if (!buffer_) {
          buffer_size_ = std::clamp(remaining, kMinBuffer, kMaxBuffer);
          buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_);
        }
        const std::size_t want = std::min(buffer_size_, remaining);
        moved = RetryOnSignal([&] { return calls_.Read(in_.fd.get(), buffer_.get(), want); });
        if (moved < 0) {
          // O_NONBLOCK left on a file system found to honour it after all.
          if (errno == EAGAIN && in_.nonblocking) {
            if (const int block_error = in_.Block(calls_)) return block_error;
            continue;
          }
          return LastError();
        }
        if (moved == 0) return 0;
        if (const int error = WriteAll(calls_, out_, buffer_.get(), static_cast<std::size_t>(moved))) {
          return error;
        }
      }
      position += moved;
      reported_ = position;
      if (write_back_ != nullptr) {
        if (const int error = write_back_->StartRange(out_, position - moved, moved)) return error;
      }
      if (progress_) progress_(std::max(size_, position), position);
    }
  }

  PosixCalls& calls_;
  Source& in_;
  const int out_;
  const std::int64_t size_;
  const CopyProgress& progress_;
  const std::atomic<std::int32_t>* const cancel_;
  PosixWriteBack* write_back_ = nullptr;
  bool kernel_copy_ = true;
  std::int64_t reported_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_ = 0;
};

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the source is as it was when opened. A write, a truncation or a
// change of its times moves its size, its modification time or its change
// time; reading it moves none of them.
bool Unchanged(const struct stat& before, const struct stat& after) {
  return before.st_size == after.st_size && SameTime(before.st_mtim, after.st_mtim) &&
         SameTime(before.st_ctim, after.st_ctim);
}

}  // namespace

namespace {

// Where the copy goes, worked out once the source is open.
struct Destination {
  int error = 0;
  AtName at{AT_FDCWD, ""};
  std::string folder;  // what names relative to at.dirfd() start with (see Output)
};

// The copy's first steps on its source, which CheckReadable takes too: a
// look, an open only of a regular file, and the same test on what was
// opened. 0 with `in` open and `info` its status, or the error.
int OpenSource(PosixCalls& calls, const AtName& from, Source& in, struct stat& info) {
  if (calls.Fstatat(from.dirfd(), from.name(), &info, 0) != 0) return LastError();
  if (const int error = RefuseNonRegular(info)) return error;
  in.fd.Reset(RetryOnSignal([&] {
    return calls.Openat(from.dirfd(), from.name(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  }));
  if (!in.fd.valid()) return LastError();
  // The same test on what was opened: the path may have been swapped for a
  // pipe or device since the look. O_NONBLOCK kept that open from blocking.
  if (calls.Fstat(in.fd.get(), &info) != 0) return LastError();
  return RefuseNonRegular(info);
}

template <class MakeDestination>
int CopyFrom(PosixCalls& calls, const AtName& from, const MakeDestination& make_destination,
             const CopyProgress& progress, const std::atomic<std::int32_t>* cancel, PosixWriteBack* write_back,
             bool new_name) {
  const bool remember = &calls == &RealPosixCalls();
  struct stat info;
  Source in(calls, -1);
  if (const int error = OpenSource(calls, from, in, info)) return error;
  // Remembered: a source wrongly taken for local keeps O_NONBLOCK, and the
  // reads recover from that (see Mover).
  if (!OnLocalFileSystem(calls, in.fd.get(), info.st_dev, remember)) {
    if (const int error = in.Block(calls)) return error;
  }

  const Destination to = make_destination();
  if (to.error != 0) return to.error;
  Output out(calls, to.at, to.folder, new_name);
  const mode_t mode = info.st_mode & 0777;
  if (const int error = out.Create(mode, remember)) return error;
  struct stat made;
  if (calls.Fstat(out.fd(), &made) != 0) return LastError();

  // Fewer blocks than the size holds: there are holes to keep.
  const bool sparse = info.st_size > 0 && info.st_blocks * 512 < info.st_size;
  Mover mover(calls, in, out.fd(), info.st_size, progress, cancel);
  if (write_back != nullptr && info.st_size > static_cast<off_t>(kCopyChunk)) mover.StartWriteBackOfChunks(write_back);
  if (const int error = sparse ? mover.Sparse() : mover.Dense()) return error;
  // As soon as the data is all written, so that the disk takes it while
  // the next files are copied.
  if (write_back != nullptr) {
    if (const int error = write_back->Started(out.fd(), made.st_dev)) return error;
  }

  struct stat now;
  if (calls.Fstat(in.fd.get(), &now) != 0) return LastError();
  if (!Unchanged(info, now)) return EAGAIN;

  // The umask, or a default ACL of the folder, may have taken bits away;
  // only then is the file changed.
  if ((made.st_mode & 0777) != mode && calls.Fchmod(out.fd(), mode) != 0) {
    const int error = LastError();
    if (!PermissionBitsUnsupported(error)) return error;
  }
  // Last of all, after the final write, so that nothing moves the time on.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (calls.Futimens(out.fd(), times) != 0) return LastError();

  // Remembered: unnamed files are nearly all on local disks; a wrong answer
  // needs one of the few FUSE file systems that have them to come back on a
  // local disk's device number, and then to fail a write-back at close.
  return out.Commit(out.unnamed() && OnLocalFileSystem(calls, out.fd(), made.st_dev, remember), remember);
}

}  // namespace

int CopyFilePosix(PosixCalls& calls, const std::string& source, const std::string& destination,
                  const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                  PosixWriteBack* write_back) {
  errno = 0;
  if (Cancelled(cancel)) return ECANCELED;
  const AtPath from(calls, source);
  if (from.error() != 0) return from.error();
  // Split only once the source is open, as the long path's folders are
  // opened on the way.
  std::optional<AtPath> to;
  return CopyFrom(
      calls, AtName{from.dirfd(), from.name()},
      [&] {
        to.emplace(calls, destination);
        Destination where;
        where.error = to->error();
        if (where.error != 0) return where;
        where.at = AtName{to->dirfd(), to->name()};
        if (to->dirfd() == AT_FDCWD) where.folder.assign(ParentPart(destination));
        return where;
      },
      progress, cancel, write_back, /*new_name=*/false);
}

int CheckReadablePosix(PosixCalls& calls, const std::string& source) {
  errno = 0;
  const AtPath from(calls, source);
  if (from.error() != 0) return from.error();
  return CheckReadableAtPosix(calls, from.dirfd(), from.name());
}

int CheckReadableAtPosix(PosixCalls& calls, int folder, const char* name) {
  errno = 0;
  struct stat info;
  Source in(calls, -1);
  // Closed on the way out, unread; the copy does not look at its source's
  // close either.
  return OpenSource(calls, AtName{folder, name}, in, info);
}

int CopyFileAtPosix(PosixCalls& calls, int source_folder, int dest_folder, const std::string& name,
                    const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                    PosixWriteBack* write_back, bool new_name) {
  errno = 0;
  if (Cancelled(cancel)) return ECANCELED;
  return CopyFrom(
      calls, AtName{source_folder, name.c_str()},
      [&] {
        Destination where;
        where.at = AtName{dest_folder, name.c_str()};
        return where;
      },
      progress, cancel, write_back, new_name);
}

}  // namespace replivo::fs
