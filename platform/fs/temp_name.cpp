/*
 * Builds each name from the process id, a counter that no two calls in the process share, and
 * eight hex digits hashed from a per-process seed and that counter.
 */
#include "platform/fs/temp_name.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace replivo::fs {
namespace {

std::uint64_t Mix(std::uint64_t x) {  // splitmix64 finaliser
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

std::string TempFileName(unsigned long process_id) {
  static std::atomic<std::uint64_t> counter{0};
  // The clock as well: a random_device may be a fixed sequence (older
  // mingw runtimes).
  static const std::uint64_t seed = [] {
    std::random_device device;
    return ((std::uint64_t{device()} << 32) ^ device()) ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  // Relaxed order is enough: only the increment itself must be atomic.
  const std::uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
  // The longest name is 9 + 20 + 1 + 20 + 1 + 8 + 4 = 63 characters, so it fits with its
  // terminator.
  char name[80];
  std::snprintf(name, sizeof name, ".replivo-%lu-%llu-%08x.tmp", process_id, static_cast<unsigned long long>(n),
                static_cast<unsigned>(Mix(seed ^ n)));
  return name;
}

}  // namespace replivo::fs
