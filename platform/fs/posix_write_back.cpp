#include "platform/fs/posix_write_back.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs/posix_io.h"
#include "platform/fs/posix_long_path.h"

namespace replivo::fs {

namespace {

using posix::LastError;
using posix::RetryOnSignal;

// sync_file_range refusals that say only that the call does not apply here;
// the run's syncfs still covers the data.
bool WriteBackStartRefused(int error) {
  // Kernels or seccomp profiles without the call.
  if (error == ENOSYS || error == EPERM) return true;
  // File systems and kinds of file it does not handle.
  return error == EINVAL || error == ESPIPE || error == EOPNOTSUPP || error == ENOTSUP;
}

}  // namespace

std::unique_ptr<PosixWriteBack> PosixWriteBack::Open(PosixCalls& calls, const std::string& root, int& error) {
  const std::string path = root.empty() ? std::string("/") : root;
  const AtPath at(calls, path);
  if (at.error() != 0) {
    error = at.error();
    return nullptr;
  }
  // Read access, not O_PATH: syncfs refuses a descriptor that only names.
  const int fd = RetryOnSignal(
      [&] { return calls.Openat(at.dirfd(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd < 0) {
    error = LastError();
    return nullptr;
  }
  struct stat info;
  if (calls.Fstat(fd, &info) != 0) {
    error = LastError();
    calls.Close(fd);
    return nullptr;
  }
  return std::unique_ptr<PosixWriteBack>(new PosixWriteBack(calls, root, fd, info.st_dev));
}

PosixWriteBack::PosixWriteBack(PosixCalls& calls, const std::string& root, int fd, dev_t device)
    : WriteBack(root), calls_(calls), root_device_(device), fds_{fd}, devices_{device} {}

PosixWriteBack::~PosixWriteBack() {
  for (const int fd : fds_) calls_.Close(fd);
}

int PosixWriteBack::StartRange(int fd, off_t offset, off_t length) {
  if (RetryOnSignal([&] { return calls_.SyncFileRange(fd, offset, length, SYNC_FILE_RANGE_WRITE); }) != 0) {
    const int error = LastError();
    if (!WriteBackStartRefused(error)) return error;
  }
  return 0;
}

int PosixWriteBack::Started(int fd, dev_t device) {
  // The whole file: for a large one only the pages not yet under way.
  if (const int error = StartRange(fd, 0, 0)) return error;
  // Nearly every copy lands on the root's file system, which needs no lock.
  if (device == root_device_) return 0;
  std::lock_guard lock(mutex_);
  if (std::find(devices_.begin(), devices_.end(), device) != devices_.end()) return 0;
  const int copy = calls_.Dup(fd);
  if (copy < 0) {
    // This file system would go unflushed: the flush must say so.
    if (note_error_ == 0) note_error_ = LastError();
    return 0;
  }
  fds_.push_back(copy);
  devices_.push_back(device);
  return 0;
}

int PosixWriteBack::Flush() {
  std::lock_guard lock(mutex_);
  int first = 0;
  for (const int fd : fds_) {
    if (RetryOnSignal([&] { return calls_.Syncfs(fd); }) != 0 && first == 0) first = LastError();
  }
  return first != 0 ? first : note_error_;
}

}  // namespace replivo::fs
