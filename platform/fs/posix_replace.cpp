#include "platform/fs/posix_replace.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "platform/fs/file_system.h"
#include "platform/fs/posix_io.h"

namespace replivo::fs {

namespace {

using posix::LastError;
using posix::RetryOnSignal;

constexpr int kTempAttempts = 16;

// 0 for a regular file no larger than `limit`, else the layer's code for it.
int RefuseForSmallRead(const struct stat& info, std::size_t limit) {
  if (S_ISDIR(info.st_mode)) return kIsFolderCode;
  if (!S_ISREG(info.st_mode)) return kNotRegularFileCode;
  if (static_cast<std::uint64_t>(info.st_size) > limit) return kTooLargeCode;
  return 0;
}

}  // namespace

std::optional<std::string> ReadSmallFilePosix(PosixCalls& calls, const std::string& path, std::size_t limit,
                                              int& error) {
  errno = 0;
  struct stat info;
  if (calls.Stat(path.c_str(), &info) != 0) {
    error = LastError();
    return std::nullopt;
  }
  if ((error = RefuseForSmallRead(info, limit)) != 0) return std::nullopt;
  const int fd = RetryOnSignal(
      [&] { return calls.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0); });
  if (fd < 0) {
    error = LastError();
    return std::nullopt;
  }
  const auto fail = [&](int code) {
    error = code;
    calls.Close(fd);
    return std::nullopt;
  };
  if (calls.Fstat(fd, &info) != 0) return fail(LastError());
  if (const int refused = RefuseForSmallRead(info, limit)) return fail(refused);
  // A regular file after all: blocking reads, for the file systems (network,
  // FUSE) that would otherwise answer a read with EAGAIN. O_RDONLY's 0
  // clears O_NONBLOCK and nothing else.
  if (calls.SetStatusFlags(fd, 0) != 0) return fail(LastError());

  std::string contents;
  char buffer[16384];
  while (contents.size() <= limit) {
    const std::size_t want = std::min(sizeof buffer, limit + 1 - contents.size());
    const ssize_t got = RetryOnSignal([&] { return calls.Read(fd, buffer, want); });
    if (got == 0) break;
    if (got < 0) return fail(LastError());
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  if (contents.size() > limit) return fail(kTooLargeCode);
  calls.Close(fd);
  return contents;
}

std::optional<std::string> ReadWholeFilePosix(PosixCalls& calls, const std::string& path, int& error) {
  errno = 0;
  const int fd = RetryOnSignal([&] { return calls.Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); });
  if (fd < 0) {
    error = LastError();
    return std::nullopt;
  }
  std::string contents;
  char buffer[16384];
  for (;;) {
    const ssize_t got = RetryOnSignal([&] { return calls.Read(fd, buffer, sizeof buffer); });
    if (got == 0) break;
    if (got < 0) {
      error = LastError();  // EISDIR for a folder of that name
      calls.Close(fd);
      return std::nullopt;
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  calls.Close(fd);
  return contents;
}

int ReplaceFilePosix(PosixCalls& calls, const std::string& path, std::string_view contents) {
  errno = 0;
  const std::string folder(ParentPart(path));
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
    temp = posix::TempPath(folder);
    // O_EXCL keeps it from ever being a file that someone else owns.
    fd = RetryOnSignal(
        [&] { return calls.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0 && errno != EEXIST) return LastError();
  }
  if (fd < 0) return EEXIST;

  int error = 0;
  struct stat existing;
  if (calls.Stat(path.c_str(), &existing) == 0 && calls.Fchmod(fd, existing.st_mode & 07777) != 0) {
    error = LastError();
  }
  if (error == 0) error = posix::WriteAll(calls, fd, contents.data(), contents.size());
  // Flushed before the rename, so that a crash after it finds the new
  // contents under the name, not an empty file.
  if (error == 0 && calls.Fsync(fd) != 0) error = LastError();
  if (calls.Close(fd) != 0 && error == 0 && errno != EINTR) error = LastError();
  if (error == 0 && calls.Rename(temp.c_str(), path.c_str()) != 0) error = LastError();
  if (error != 0) calls.Unlink(temp.c_str());
  return error;
}

}  // namespace replivo::fs
