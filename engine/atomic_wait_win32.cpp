#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/atomic_wait.h"

namespace replivo {

namespace {

// Sleepers on values that share a bucket share its condition variable.
struct Bucket {
  std::mutex mutex;
  std::condition_variable changed;
};

Bucket& BucketOf(const void* value) {
  static Bucket buckets[16];
  return buckets[(reinterpret_cast<std::uintptr_t>(value) >> 4) % 16];
}

}  // namespace

template <typename T>
void WaitWhile(const std::atomic<T>& value, T old) {
  // A change that comes at once is seen without the mutex (a hand-off
  // through the condition variable costs half a millisecond under wine).
  for (int tries = 0; tries < 64; ++tries) {
    if (value.load() != old) return;
    std::this_thread::yield();
  }
  Bucket& bucket = BucketOf(&value);
  std::unique_lock lock(bucket.mutex);
  bucket.changed.wait(lock, [&] { return value.load() != old; });
}

template <typename T>
void WakeAll(std::atomic<T>& value) {
  Bucket& bucket = BucketOf(&value);
  // A sleeper that has seen the old value holds the mutex until it sleeps:
  // once the mutex is had, it sleeps, and the signal reaches it.
  { std::lock_guard lock(bucket.mutex); }
  bucket.changed.notify_all();
}

template <typename T>
void WakeOne(std::atomic<T>& value) {
  // The one woken might sleep on another value of the bucket.
  WakeAll(value);
}

REPLIVO_ATOMIC_WAIT_INSTANCES()

}  // namespace replivo
