#include "platform/fs/posix_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/fs/posix_io.h"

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

// The temporary file: removed on every path out unless it was renamed into
// place.
class TempFile {
 public:
  explicit TempFile(PosixCalls& calls) : calls_(calls), fd_(calls, -1) {}
  ~TempFile() {
    fd_.Close();
    if (!path_.empty()) calls_.Unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int Create(std::string_view folder) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
      std::string path = TempPath(folder);
      // 0600 until the source's bits are set: nobody else reads a half copy.
      const int fd = RetryOnSignal(
          [&] { return calls_.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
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

  // Closes the file (a late write error can surface there) and renames it
  // over `destination`.
  int Commit(const std::string& destination) {
    if (const int error = fd_.Close()) return error;
    if (calls_.Rename(path_.c_str(), destination.c_str()) != 0) return LastError();
    path_.clear();
    return 0;
  }

 private:
  PosixCalls& calls_;
  Descriptor fd_;
  std::string path_;  // empty once nothing is left to remove
};

// Moves the data, chunk by chunk, from `in` to `out`.
int Transfer(PosixCalls& calls, int in, int out, std::int64_t size, const CopyProgress& progress,
             const std::atomic<std::int32_t>* cancel) {
  std::int64_t copied = 0;
  // A size of 0 may be a pseudo-file whose length the kernel does not know
  // (procfs); copy_file_range copies nothing from those, reads are sure.
  bool until_end = size == 0;
  bool kernel_copy = !until_end;
  std::unique_ptr<char[]> buffer;
  std::size_t buffer_size = 0;

  for (;;) {
    if (Cancelled(cancel)) return ECANCELED;
    // A file that grows meanwhile is copied up to the size it had when
    // opened: the copy is the file as it was, and progress ends at total.
    if (!until_end && copied >= size) return 0;
    // Until the end: a modest buffer, since nearly every such file is truly
    // empty and a large one would be allocated for nothing.
    const std::size_t remaining = until_end ? kMinBuffer : static_cast<std::size_t>(size - copied);

    ssize_t moved;
    if (kernel_copy) {
      const std::size_t want = std::min(kCopyChunk, remaining);
      moved = RetryOnSignal([&] { return calls.CopyFileRange(in, out, want); });
      if (moved < 0) {
        const int error = LastError();
        if (!KernelCopyRefused(error)) return error;
        kernel_copy = false;
        continue;
      }
      if (moved == 0) {
        // The end came before the size: the file shrank, or its size is not
        // its length. Reads find out where the end really is.
        kernel_copy = false;
        until_end = true;
        continue;
      }
    } else {
      if (!buffer) {
        buffer_size = std::clamp(remaining, kMinBuffer, kMaxBuffer);
        buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
      }
      const std::size_t want = std::min(buffer_size, remaining);
      moved = RetryOnSignal([&] { return calls.Read(in, buffer.get(), want); });
      if (moved < 0) return LastError();
      if (moved == 0) return 0;
      if (const int error = WriteAll(calls, out, buffer.get(), static_cast<std::size_t>(moved))) {
        return error;
      }
    }
    copied += moved;
    if (progress) progress(std::max(size, copied), copied);
  }
}

}  // namespace

int CopyFilePosix(PosixCalls& calls, const std::string& source, const std::string& destination,
                  const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) {
  errno = 0;
  if (Cancelled(cancel)) return ECANCELED;

  struct stat info;
  if (calls.Stat(source.c_str(), &info) != 0) return LastError();
  if (const int error = RefuseNonRegular(info)) return error;

  Descriptor in(
      calls, RetryOnSignal([&] { return calls.Open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0); }));
  if (!in.valid()) return LastError();
  // The same test on what was opened: the path may have been swapped for a
  // pipe or device since the stat. O_NONBLOCK kept that open from blocking.
  if (calls.Fstat(in.get(), &info) != 0) return LastError();
  if (const int error = RefuseNonRegular(info)) return error;
  // Setting the status flags to O_RDONLY's 0 clears O_NONBLOCK and nothing
  // else: no other status flag was asked for at open.
  if (calls.SetStatusFlags(in.get(), 0) != 0) return LastError();

  TempFile out(calls);
  if (const int error = out.Create(ParentPart(destination))) return error;
  if (const int error = Transfer(calls, in.get(), out.fd(), info.st_size, progress, cancel)) {
    return error;
  }

  if (calls.Fchmod(out.fd(), info.st_mode & 0777) != 0) {
    const int error = LastError();
    if (error != EPERM && error != EOPNOTSUPP) return error;
  }
  // Last of all, after the final write, so that nothing moves the time on.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (calls.Futimens(out.fd(), times) != 0) return LastError();

  if (const int error = out.Commit(destination)) return error;
  return 0;
}

}  // namespace replivo::fs
