/*
 * Passes the table's calls straight on to the C library, keeping no state of its own, so one
 * object can serve all threads. Nothing is retried or completed here: an EINTR or a short count
 * reaches the caller, which has to loop, as the copy does with RetryOnSignal.
 */
#include "platform/fs/posix_calls.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace replivo::fs {

int PosixCalls::Stat(const char* path, struct stat* info) { return ::stat(path, info); }

int PosixCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int PosixCalls::Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }

int PosixCalls::SetStatusFlags(int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); }

ssize_t PosixCalls::CopyFileRange(int in, int out, std::size_t length) {
  // Null offsets make the kernel use the descriptors' own, which Mover::Sparse sets with Lseek
  // before each piece.
  return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}

ssize_t PosixCalls::Read(int fd, void* buffer, std::size_t length) { return ::read(fd, buffer, length); }

ssize_t PosixCalls::Write(int fd, const void* buffer, std::size_t length) {
  return ::write(fd, buffer, length);
}

int PosixCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int PosixCalls::Futimens(int fd, const struct timespec times[2]) { return ::futimens(fd, times); }

int PosixCalls::Fsync(int fd) { return ::fsync(fd); }

int PosixCalls::SyncFileRange(int fd, off_t offset, off_t length, unsigned int flags) {
  return ::sync_file_range(fd, offset, length, flags);
}

int PosixCalls::Syncfs(int fd) { return ::syncfs(fd); }

int PosixCalls::Close(int fd) { return ::close(fd); }

int PosixCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }

int PosixCalls::Unlink(const char* path) { return ::unlink(path); }

int PosixCalls::Openat(int dirfd, const char* path, int flags, mode_t mode) {
  // The kernel looks at `mode` only with O_CREAT or O_TMPFILE, so other callers pass 0.
  return ::openat(dirfd, path, flags, mode);
}

int PosixCalls::Fstatat(int dirfd, const char* path, struct stat* info, int flags) {
  return ::fstatat(dirfd, path, info, flags);
}

int PosixCalls::Mkdirat(int dirfd, const char* path, mode_t mode) { return ::mkdirat(dirfd, path, mode); }

int PosixCalls::Openat2(int dirfd, const char* path, std::uint64_t flags, std::uint64_t resolve) {
#ifdef SYS_openat2
  // Zeroed because openat2 refuses with EINVAL a nonzero mode on an open that creates nothing.
  struct open_how how {};
  how.flags = flags;
  how.resolve = resolve;
  return static_cast<int>(::syscall(SYS_openat2, dirfd, path, &how, sizeof how));
#else
  (void)dirfd, (void)path, (void)flags, (void)resolve;
  // Built without the call's number, this answers like an old kernel, so OpenFolderBeneathPosix
  // sets `no_openat2` and walks by names.
  errno = ENOSYS;
  return -1;
#endif
}

ssize_t PosixCalls::Readlinkat(int dirfd, const char* path, char* buffer, std::size_t size) {
  // No NUL is appended and a long text is cut without an error: a count equal to `size` may mean a
  // cut, which NameWalk::ReadLink turns into ENAMETOOLONG.
  return ::readlinkat(dirfd, path, buffer, size);
}

int PosixCalls::Linkat(int from_dirfd, const char* from, int to_dirfd, const char* to, int flags) {
  return ::linkat(from_dirfd, from, to_dirfd, to, flags);
}

int PosixCalls::Renameat(int from_dirfd, const char* from, int to_dirfd, const char* to) {
  return ::renameat(from_dirfd, from, to_dirfd, to);
}

int PosixCalls::Unlinkat(int dirfd, const char* path, int flags) { return ::unlinkat(dirfd, path, flags); }

int PosixCalls::Fstatfs(int fd, struct statfs* info) { return ::fstatfs(fd, info); }

off_t PosixCalls::Lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }

int PosixCalls::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

// Sets close-on-exec in the same step, so a fork and exec in another thread cannot inherit the
// duplicate.
int PosixCalls::Dup(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

PosixCalls& RealPosixCalls() {
  // Must stay one object: CopyFrom compares addresses with it to decide whether answers may be
  // remembered between copies.
  static PosixCalls calls;
  return calls;
}

}  // namespace replivo::fs
