// Sleeping on an atomic until it changes: two threads play many rounds of
// ping-pong, each asleep until the other has moved. A lost wake-up leaves a
// player asleep for good; the watchdog then wakes it and the test fails.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "engine/atomic_wait.h"

namespace replivo {
namespace {

using namespace std::chrono_literals;

template <typename T>
class AtomicWaitThreading : public ::testing::Test {};

using ValueTypes = ::testing::Types<std::uint32_t, std::size_t>;
TYPED_TEST_SUITE(AtomicWaitThreading, ValueTypes);

TYPED_TEST(AtomicWaitThreading, APingPongOfManyRoundsLosesNoWakeUp) {
  using T = TypeParam;
  constexpr T kRounds = 100000;
  constexpr T kGivenUp = static_cast<T>(-1);
  std::atomic<T> turn{0};
  const auto play = [&turn](T first) {
    for (T move = first; move < 2 * kRounds; move += 2) {
      for (T seen = turn.load(); seen != move; seen = turn.load()) {
        if (seen == kGivenUp) return;
        WaitWhile(turn, seen);
      }
      turn.store(move + 1);
      WakeOne(turn);
    }
  };
  std::atomic<bool> over{false};
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!over.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    if (over.load()) return;
    turn.store(kGivenUp);
    WakeAll(turn);
  });
  std::thread other(play, T{1});
  play(T{0});
  other.join();
  over.store(true);
  watchdog.join();
  EXPECT_EQ(turn.load(), 2 * kRounds) << "a player slept through its turn";
}

}  // namespace
}  // namespace replivo
