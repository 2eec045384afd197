// A PosixCalls table that breaks chosen system calls of the real copy, for
// the failures a real folder cannot produce when tests run as root: a disk
// that fills up mid-copy, a read error, a rename that fails, a source that
// is gone by the time it is opened, a kernel that refuses copy_file_range,
// a file system without unnamed files, a name that appears before the link.
//
// Every call that is not broken goes to the OS. All members may be called
// from any thread; the hook runs on the thread of the copy, with no lock held.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/fs/posix_calls.h"
#include "platform/fs/testing/fault_schedule.h"

namespace replivo::fs {

// The calls of the copy, as a fault names them. Each call and its form
// relative to a folder descriptor count as one (kStat: stat and fstatat).
// An open tells by its flags: O_CREAT is the named temporary file's,
// O_TMPFILE the unnamed file's, O_PATH a folder's (on the way to a long
// path, or to a destination folder one name at a time), any other the
// source's; kOpenBeneath is openat2, a destination folder opened below its
// root in one call.
enum class PosixCall {
  kStat,
  kOpenSource,
  kOpenTemp,
  kFstat,
  kSetStatusFlags,
  kCopyFileRange,
  kRead,
  kWrite,
  kFchmod,
  kFutimens,
  kClose,
  kRename,
  kUnlink,
  kOpenUnnamed,
  kOpenFolder,
  kLink,
  kFstatfs,
  kSeek,
  kTruncate,
  kDup,
  kOpenBeneath,
  kReadLink,
  kMakeFolder,
  kSyncFileRange,
  kSyncfs,
};
inline constexpr int kPosixCallCount = 25;

class FaultyPosixCalls : public PosixCalls {
 public:
  // Calls of `call` fail with `error`: the next `skip` still go through, then
  // `times` of them fail (-1: every one that follows). Replaces an earlier
  // Fail of the same call.
  void Fail(PosixCall call, int error, int skip = 0, int times = -1);
  // Once `bytes` more have reached destination files (write and
  // copy_file_range together, over all copies), the call that crosses the
  // mark comes up short and the next fails with `error`, as a disk that
  // fills up does.
  void FailWritesAfter(std::int64_t bytes, int error = ENOSPC);
  // The same for bytes taken from sources (read and copy_file_range).
  void FailReadsAfter(std::int64_t bytes, int error = EIO);
  // read, write and copy_file_range move at most `bytes` per call, as they
  // may on a busy system: short transfers, many chunks from a small file.
  void LimitTransfers(std::size_t bytes);
  // Called before every call with the call and its path (nullptr for calls
  // on a descriptor; for a link, the new name; for the *at forms, the path
  // as given, relative to its folder descriptor), e.g. to change the disk at
  // that very moment.
  void SetHook(std::function<void(PosixCall call, const char* path)> hook);
  // Forgets every fault, the hook and the counts.
  void Reset();
  // How many times `call` was made, failed ones included.
  int Count(PosixCall call) const;

  int Stat(const char* path, struct stat* info) override;
  int Open(const char* path, int flags, mode_t mode) override;
  int Fstat(int fd, struct stat* info) override;
  int SetStatusFlags(int fd, int flags) override;
  ssize_t CopyFileRange(int in, int out, std::size_t length) override;
  ssize_t Read(int fd, void* buffer, std::size_t length) override;
  ssize_t Write(int fd, const void* buffer, std::size_t length) override;
  int Fchmod(int fd, mode_t mode) override;
  int Futimens(int fd, const struct timespec times[2]) override;
  int Close(int fd) override;
  int Rename(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int Openat(int dirfd, const char* path, int flags, mode_t mode) override;
  int Fstatat(int dirfd, const char* path, struct stat* info, int flags) override;
  int Linkat(int from_dirfd, const char* from, int to_dirfd, const char* to, int flags) override;
  int Renameat(int from_dirfd, const char* from, int to_dirfd, const char* to) override;
  int Unlinkat(int dirfd, const char* path, int flags) override;
  int Fstatfs(int fd, struct statfs* info) override;
  off_t Lseek(int fd, off_t offset, int whence) override;
  int Ftruncate(int fd, off_t length) override;
  int Dup(int fd) override;
  int Mkdirat(int dirfd, const char* path, mode_t mode) override;
  int Openat2(int dirfd, const char* path, std::uint64_t flags, std::uint64_t resolve) override;
  ssize_t Readlinkat(int dirfd, const char* path, char* buffer, std::size_t size) override;
  int SyncFileRange(int fd, off_t offset, off_t length, unsigned int flags) override;
  int Syncfs(int fd) override;

 private:
  struct Budget {
    bool limited = false;
    std::int64_t left = 0;
    int error = 0;
  };
  enum Direction { kReads = 1, kWrites = 2 };

  // Counts the call, runs the hook, and returns the error to fail it with
  // (0: let it through).
  int Enter(PosixCall call, const char* path);
  // For a data call: 0 and the length it may move, or the error to fail
  // with once a budget it draws on is spent.
  int Allow(int directions, std::size_t& length);
  void Spend(int directions, ssize_t moved);

  mutable std::mutex mutex_;
  FaultSchedule<PosixCall, int, kPosixCallCount> schedule_;
  Budget reads_;
  Budget writes_;
  std::size_t transfer_limit_ = 0;  // 0: none
  std::function<void(PosixCall, const char*)> hook_;
};

}  // namespace replivo::fs
