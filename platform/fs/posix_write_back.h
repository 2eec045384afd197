// The POSIX WriteBack: what a run that flushes needs to make its copies
// durable. The flushed copy starts each copy's write-back as soon as its
// data is written, chunk by chunk for a large one (sync_file_range with
// SYNC_FILE_RANGE_WRITE, which only queues the pages for the disk), so that the disk writes while the next
// files are copied and the run's Flush waits only for the tail: one syncfs
// for the destination root's file system, and one for each other file
// system a copy landed on (a drive mounted below the root), through a
// descriptor of one of that file system's copies kept for it.
//
// Threads: the copies of a run call Started from several threads at once;
// Flush runs once, after the last of them.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/posix_calls.h"

namespace replivo::fs {

class PosixWriteBack final : public WriteBack {
 public:
  // Opens `root` for its syncfs. nullptr with `error` set when it cannot be.
  static std::unique_ptr<PosixWriteBack> Open(PosixCalls& calls, const std::string& root, int& error);
  ~PosixWriteBack() override;

  // The data of the copy open as `fd`, on the file system of `device`, is
  // written: starts its write-back and notes the file system. 0 or the
  // error that says the data will not reach the disk (EIO, ENOSPC ...).
  int Started(int fd, dev_t device);
  // Starts the write-back of `length` bytes at `offset` of the copy open as
  // `fd`, a chunk of a large one just written; 0 or the error, as Started.
  int StartRange(int fd, off_t offset, off_t length);
  // syncfs of every file system noted, the root's first; 0 or the first
  // error (also one met while noting a file system).
  int Flush();

 private:
  PosixWriteBack(PosixCalls& calls, const std::string& root, int fd, dev_t device);

  PosixCalls& calls_;
  const dev_t root_device_;
  std::mutex mutex_;  // guards the three below
  std::vector<int> fds_;  // one per file system, the root's first
  std::vector<dev_t> devices_;
  int note_error_ = 0;
};

}  // namespace replivo::fs
