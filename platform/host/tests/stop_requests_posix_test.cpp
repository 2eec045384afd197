// Signals sent to the whole process reach the callback on the watcher's
// thread, one call each with the signal's number, and none once the
// watcher is gone. The stop signals are blocked in main before any thread,
// as the programs do.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/stop_requests.h"

namespace replivo::host {
namespace {

struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> signals;
  std::vector<std::thread::id> threads;

  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return signals.size() >= count; });
  }
};

TEST(StopRequestsThreading, EachSignalToTheProcessIsOneCallOnTheWatchersThread) {
  Received received;
  {
    StopRequests requests([&](int signal) {
      std::lock_guard lock(received.mutex);
      received.signals.push_back(signal);
      received.threads.push_back(std::this_thread::get_id());
      received.changed.notify_all();
    });
    std::size_t sent = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      ASSERT_EQ(kill(getpid(), signal), 0);
      ASSERT_TRUE(received.WaitFor(++sent)) << "signal " << signal;
    }
    // The watcher's own wake-up, sent from outside, is passed over.
    ASSERT_EQ(kill(getpid(), SIGUSR2), 0);
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    ASSERT_TRUE(received.WaitFor(5));
  }
  EXPECT_EQ(received.signals, (std::vector<int>{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGINT}));
  for (const std::thread::id id : received.threads) EXPECT_NE(id, std::this_thread::get_id());

  // Without a watcher a stop signal stays blocked and pending: the process
  // lives on and nothing is called.
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  sigset_t pending;
  sigemptyset(&pending);
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGTERM), 1);
  EXPECT_EQ(received.signals.size(), 5u);
}

}  // namespace
}  // namespace replivo::host

int main(int argc, char** argv) {
  // A shell starts a background job with SIGINT and SIGQUIT ignored, and
  // the watcher rightly leaves ignored signals alone; this test is about
  // the signals it does watch, so it starts from the default for all four.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
  // Before gtest or any test starts a thread.
  replivo::host::PrepareStopRequests();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
