/*
 * Puts a test's faults in front of the real system calls. Each override first goes through Enter,
 * which counts the call, runs the hook and says whether to fail; a failed call sets errno and
 * returns -1, any other goes on to PosixCalls. The calls that move data also ask Allow how much
 * may pass and report to Spend what did. One mutex guards the schedule, the budgets, the transfer
 * limit and the hook, and it is not held while the hook or the real call runs.
 */
#include "platform/fs/testing/faulty_posix_calls.h"

#include <fcntl.h>

#include <algorithm>

namespace replivo::fs {

namespace {

PosixCall OpenKind(int flags) {
  // O_TMPFILE contains the O_DIRECTORY bit on Linux, so the whole mask is compared, and before the
  // folder test, which would match it too.
  if ((flags & O_TMPFILE) == O_TMPFILE) return PosixCall::kOpenUnnamed;
  if (flags & O_CREAT) return PosixCall::kOpenTemp;
  if (flags & (O_PATH | O_DIRECTORY)) return PosixCall::kOpenFolder;
  // Judged by the flags alone: any open with none of the flags above counts as a source, whatever
  // file it names.
  return PosixCall::kOpenSource;
}

// A broken call fails the way the system call does: errno set, -1 returned.
int Failed(int error) {
  errno = error;
  return -1;
}

}  // namespace

// With `skip` 1 and `times` 2, the next call goes through, the two after it fail and the fourth
// goes through again.
void FaultyPosixCalls::Fail(PosixCall call, int error, int skip, int times) {
  std::lock_guard lock(mutex_);
  schedule_.Fail(call, error, skip, times);
}

// Starts a new budget in place of the old one, counted from now; with 0 bytes the very next write
// fails.
void FaultyPosixCalls::FailWritesAfter(std::int64_t bytes, int error) {
  std::lock_guard lock(mutex_);
  writes_ = Budget{true, bytes, error};
}

void FaultyPosixCalls::FailReadsAfter(std::int64_t bytes, int error) {
  std::lock_guard lock(mutex_);
  reads_ = Budget{true, bytes, error};
}

// Makes transfers short rather than failing them, which exercises the callers' loops; 0 lifts the
// limit.
void FaultyPosixCalls::LimitTransfers(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  transfer_limit_ = bytes;
}

void FaultyPosixCalls::SetHook(std::function<void(PosixCall, const char*)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void FaultyPosixCalls::Reset() {
  std::lock_guard lock(mutex_);
  schedule_.Reset();
  reads_ = Budget{};
  writes_ = Budget{};
  transfer_limit_ = 0;
  hook_ = nullptr;
}

int FaultyPosixCalls::Count(PosixCall call) const {
  std::lock_guard lock(mutex_);
  // Failed calls are included, since the schedule counts a call before it decides on its fault.
  return schedule_.Count(call);
}

int FaultyPosixCalls::Enter(PosixCall call, const char* path) {
  std::function<void(PosixCall, const char*)> hook;
  int error = 0;
  {
    std::lock_guard lock(mutex_);
    // A copy, so that the hook can run after the lock is released and may itself call Fail, Count
    // or SetHook, which take the same mutex.
    hook = hook_;
    // Decided before the hook runs: a fault that the hook sets for this kind of call hits the next
    // one, not this one.
    error = schedule_.Take(call);
  }
  if (hook) hook(call, path);
  return error;
}

// Shortens `length` to what may pass, or returns the error of a used-up budget. After
// FailWritesAfter(4096), writes of 3000 bytes go through as 3000, then 1096, and the third fails.
int FaultyPosixCalls::Allow(int directions, std::size_t& length) {
  std::lock_guard lock(mutex_);
  if (transfer_limit_ != 0) length = std::min(length, transfer_limit_);
  // The read budget is looked at first, so its error wins when both are used up.
  for (const Budget* budget :
       {(directions & kReads) ? &reads_ : nullptr, (directions & kWrites) ? &writes_ : nullptr}) {
    if (budget == nullptr || !budget->limited) continue;
    if (budget->left <= 0) return budget->error;
    length = std::min(length, static_cast<std::size_t>(budget->left));
  }
  return 0;
}

// Charges what was really moved, not what Allow granted, so a failed call costs nothing. Threads
// that were granted the same remainder can take `left` below zero, which Allow also reads as used
// up.
void FaultyPosixCalls::Spend(int directions, ssize_t moved) {
  if (moved <= 0) return;
  std::lock_guard lock(mutex_);
  if ((directions & kReads) && reads_.limited) reads_.left -= moved;
  if ((directions & kWrites) && writes_.limited) writes_.left -= moved;
}

int FaultyPosixCalls::Stat(const char* path, struct stat* info) {
  if (const int error = Enter(PosixCall::kStat, path)) return Failed(error);
  return PosixCalls::Stat(path, info);
}

int FaultyPosixCalls::Open(const char* path, int flags, mode_t mode) {
  if (const int error = Enter(OpenKind(flags), path)) return Failed(error);
  return PosixCalls::Open(path, flags, mode);
}

int FaultyPosixCalls::Fstat(int fd, struct stat* info) {
  if (const int error = Enter(PosixCall::kFstat, nullptr)) return Failed(error);
  return PosixCalls::Fstat(fd, info);
}

int FaultyPosixCalls::SetStatusFlags(int fd, int flags) {
  if (const int error = Enter(PosixCall::kSetStatusFlags, nullptr)) return Failed(error);
  return PosixCalls::SetStatusFlags(fd, flags);
}

ssize_t FaultyPosixCalls::CopyFileRange(int in, int out, std::size_t length) {
  if (const int error = Enter(PosixCall::kCopyFileRange, nullptr)) return Failed(error);
  // Bytes copied inside the kernel are both read and written, so the smaller budget bounds them
  // and both are charged.
  if (const int error = Allow(kReads | kWrites, length)) return Failed(error);
  const ssize_t moved = PosixCalls::CopyFileRange(in, out, length);
  Spend(kReads | kWrites, moved);
  return moved;
}

ssize_t FaultyPosixCalls::Read(int fd, void* buffer, std::size_t length) {
  if (const int error = Enter(PosixCall::kRead, nullptr)) return Failed(error);
  // A budget of exactly the file's size lets all the data through but fails the further read that
  // would have reported the end of the file.
  if (const int error = Allow(kReads, length)) return Failed(error);
  const ssize_t moved = PosixCalls::Read(fd, buffer, length);
  Spend(kReads, moved);
  return moved;
}

ssize_t FaultyPosixCalls::Write(int fd, const void* buffer, std::size_t length) {
  if (const int error = Enter(PosixCall::kWrite, nullptr)) return Failed(error);
  if (const int error = Allow(kWrites, length)) return Failed(error);
  const ssize_t moved = PosixCalls::Write(fd, buffer, length);
  Spend(kWrites, moved);
  return moved;
}

int FaultyPosixCalls::Fchmod(int fd, mode_t mode) {
  if (const int error = Enter(PosixCall::kFchmod, nullptr)) return Failed(error);
  return PosixCalls::Fchmod(fd, mode);
}

int FaultyPosixCalls::Futimens(int fd, const struct timespec times[2]) {
  if (const int error = Enter(PosixCall::kFutimens, nullptr)) return Failed(error);
  return PosixCalls::Futimens(fd, times);
}

int FaultyPosixCalls::Close(int fd) {
  if (const int error = Enter(PosixCall::kClose, nullptr)) {
    // A close that reports an error has released the descriptor all the
    // same (close(2) on Linux); so must the double, or tests leak them.
    PosixCalls::Close(fd);
    // Set after the real close, which could otherwise overwrite errno.
    errno = error;
    return -1;
  }
  return PosixCalls::Close(fd);
}

int FaultyPosixCalls::Rename(const char* from, const char* to) {
  if (const int error = Enter(PosixCall::kRename, from)) return Failed(error);
  return PosixCalls::Rename(from, to);
}

int FaultyPosixCalls::Unlink(const char* path) {
  if (const int error = Enter(PosixCall::kUnlink, path)) return Failed(error);
  return PosixCalls::Unlink(path);
}

int FaultyPosixCalls::Openat(int dirfd, const char* path, int flags, mode_t mode) {
  // The hook gets `path` as passed, relative to `dirfd`, not the full path.
  if (const int error = Enter(OpenKind(flags), path)) return Failed(error);
  return PosixCalls::Openat(dirfd, path, flags, mode);
}

int FaultyPosixCalls::Fstatat(int dirfd, const char* path, struct stat* info, int flags) {
  // Shares its kind with Stat, so a fault or a count covers both; Fstat has its own.
  if (const int error = Enter(PosixCall::kStat, path)) return Failed(error);
  return PosixCalls::Fstatat(dirfd, path, info, flags);
}

int FaultyPosixCalls::Linkat(int from_dirfd, const char* from, int to_dirfd, const char* to, int flags) {
  // The hook is given the new name here, whereas the renames give it the old one.
  if (const int error = Enter(PosixCall::kLink, to)) return Failed(error);
  return PosixCalls::Linkat(from_dirfd, from, to_dirfd, to, flags);
}

int FaultyPosixCalls::Renameat(int from_dirfd, const char* from, int to_dirfd, const char* to) {
  if (const int error = Enter(PosixCall::kRename, from)) return Failed(error);
  return PosixCalls::Renameat(from_dirfd, from, to_dirfd, to);
}

int FaultyPosixCalls::Unlinkat(int dirfd, const char* path, int flags) {
  if (const int error = Enter(PosixCall::kUnlink, path)) return Failed(error);
  return PosixCalls::Unlinkat(dirfd, path, flags);
}

int FaultyPosixCalls::Fstatfs(int fd, struct statfs* info) {
  if (const int error = Enter(PosixCall::kFstatfs, nullptr)) return Failed(error);
  return PosixCalls::Fstatfs(fd, info);
}

off_t FaultyPosixCalls::Lseek(int fd, off_t offset, int whence) {
  if (const int error = Enter(PosixCall::kSeek, nullptr)) return Failed(error);
  return PosixCalls::Lseek(fd, offset, whence);
}

int FaultyPosixCalls::Ftruncate(int fd, off_t length) {
  if (const int error = Enter(PosixCall::kTruncate, nullptr)) return Failed(error);
  return PosixCalls::Ftruncate(fd, length);
}

int FaultyPosixCalls::Dup(int fd) {
  // In PosixWriteBack::Started a fault here does not fail the copy; the error is kept and Flush
  // returns it if no syncfs fails.
  if (const int error = Enter(PosixCall::kDup, nullptr)) return Failed(error);
  return PosixCalls::Dup(fd);
}

int FaultyPosixCalls::Mkdirat(int dirfd, const char* path, mode_t mode) {
  if (const int error = Enter(PosixCall::kMakeFolder, path)) return Failed(error);
  return PosixCalls::Mkdirat(dirfd, path, mode);
}

int FaultyPosixCalls::Openat2(int dirfd, const char* path, std::uint64_t flags, std::uint64_t resolve) {
  // A kind of its own whatever the flags, so faults set for the kinds of OpenKind do not touch it.
  if (const int error = Enter(PosixCall::kOpenBeneath, path)) return Failed(error);
  return PosixCalls::Openat2(dirfd, path, flags, resolve);
}

ssize_t FaultyPosixCalls::Readlinkat(int dirfd, const char* path, char* buffer, std::size_t size) {
  if (const int error = Enter(PosixCall::kReadLink, path)) return Failed(error);
  return PosixCalls::Readlinkat(dirfd, path, buffer, size);
}

int FaultyPosixCalls::SyncFileRange(int fd, off_t offset, off_t length, unsigned int flags) {
  // The error chosen matters: PosixWriteBack::StartRange takes EINVAL or ENOSYS as "does not apply
  // here" and returns 0, but passes EIO on.
  if (const int error = Enter(PosixCall::kSyncFileRange, nullptr)) return Failed(error);
  return PosixCalls::SyncFileRange(fd, offset, length, flags);
}

int FaultyPosixCalls::Syncfs(int fd) {
  // PosixWriteBack::Flush calls this once per file system, the root's first, so a fault with
  // `skip` 1 set just before it spares the root and hits the second.
  if (const int error = Enter(PosixCall::kSyncfs, nullptr)) return Failed(error);
  return PosixCalls::Syncfs(fd);
}

}  // namespace replivo::fs
