#include "platform/fs/posix_io.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>

namespace replivo::fs::posix {

namespace {

std::uint64_t Mix(std::uint64_t x) {  // splitmix64 finaliser
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

int LastError() { return errno != 0 ? errno : EIO; }

std::string TempPath(std::string_view folder) {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  // Asked once: a process that copies does not fork copies of itself.
  static const long pid = static_cast<long>(::getpid());
  const std::uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
  char name[80];
  std::snprintf(name, sizeof name, ".replivo-%ld-%llu-%08x.tmp", pid, static_cast<unsigned long long>(n),
                static_cast<unsigned>(Mix(seed ^ n)));
  std::string path(folder);
  path += name;
  return path;
}

int WriteAll(PosixCalls& calls, int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = RetryOnSignal([&] { return calls.Write(fd, data, length); });
    if (written < 0) return LastError();
    if (written == 0) return EIO;  // a regular file never takes nothing; do not spin
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace replivo::fs::posix
