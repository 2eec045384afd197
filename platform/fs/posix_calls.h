// The handful of system calls the POSIX file copy (and the settings file's
// replacement) is written over.
//
// The copy goes through this table rather than calling the OS directly, so
// that a test can wrap single calls (a full disk after some bytes, a rename
// that fails, a read error) while the real copy algorithm runs unchanged.
//
// Each member behaves exactly like the system call it is named after: it
// returns what the call returns and, on failure, returns -1 with errno set.
// The defaults call the OS. Members may be called from any thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cstddef>
#include <cstdint>

namespace replivo::fs {

class PosixCalls {
 public:
  virtual ~PosixCalls() = default;

  virtual int Stat(const char* path, struct stat* info);
  // open(2). The copy opens sources without O_CREAT and its temporary files
  // with O_CREAT | O_EXCL, which is how a wrapper tells the two apart.
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int Fstat(int fd, struct stat* info);
  // fcntl(fd, F_SETFL, flags).
  virtual int SetStatusFlags(int fd, int flags);
  // copy_file_range(in, nullptr, out, nullptr, length, 0): both file offsets
  // advance by the bytes copied.
  virtual ssize_t CopyFileRange(int in, int out, std::size_t length);
  virtual ssize_t Read(int fd, void* buffer, std::size_t length);
  virtual ssize_t Write(int fd, const void* buffer, std::size_t length);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Futimens(int fd, const struct timespec times[2]);
  // fsync(2): the settings file's replacement flushes its new file.
  virtual int Fsync(int fd);
  // sync_file_range(fd, offset, length, flags): a flushed copy starts the
  // write-back of its data (SYNC_FILE_RANGE_WRITE) without waiting for it.
  virtual int SyncFileRange(int fd, off_t offset, off_t length, unsigned int flags);
  // syncfs(2): a run's flush waits for each file system it wrote to.
  virtual int Syncfs(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);

  // The forms relative to a folder descriptor, so that paths of any length
  // work (see posix_long_path.h). openat(2): the copy tells its opens apart
  // by their flags: O_TMPFILE for an unnamed file, O_CREAT | O_EXCL for a
  // named temporary file, O_PATH | O_DIRECTORY for a folder on the way to a
  // long path, none of those for a source.
  virtual int Openat(int dirfd, const char* path, int flags, mode_t mode);
  virtual int Fstatat(int dirfd, const char* path, struct stat* info, int flags);
  virtual int Linkat(int from_dirfd, const char* from, int to_dirfd, const char* to, int flags);
  virtual int Renameat(int from_dirfd, const char* from, int to_dirfd, const char* to);
  virtual int Unlinkat(int dirfd, const char* path, int flags);
  virtual int Fstatfs(int fd, struct statfs* info);
  virtual off_t Lseek(int fd, off_t offset, int whence);
  virtual int Ftruncate(int fd, off_t length);
  // dup(2), the new descriptor with close-on-exec set.
  virtual int Dup(int fd);
  virtual int Mkdirat(int dirfd, const char* path, mode_t mode);
  // openat2(2) with an open_how of `flags` and `resolve` (mode 0), for the
  // folders of a destination opened below its root; -1 with ENOSYS on a
  // kernel before 5.6.
  virtual int Openat2(int dirfd, const char* path, std::uint64_t flags, std::uint64_t resolve);
  virtual ssize_t Readlinkat(int dirfd, const char* path, char* buffer, std::size_t size);
};

// The table that calls the OS. One process-wide instance.
PosixCalls& RealPosixCalls();

}  // namespace replivo::fs
