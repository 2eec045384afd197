// The window-thread calls of the Win32 backend and the control channel
// over them: order, no waiting by the caller, cancellation, the loop's end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/control_channel.h"
#include "platform/ui/win32/testing/wait_for.h"
#include "platform/ui/window_thread.h"

namespace replivo::ui::win32 {
namespace {

using testing::HandleMessagesFor;
using testing::WaitFor;

// Runs `body` on another thread and waits for its end without handling the
// window thread's messages: a call that waited for the window thread would
// never return in time.
void OnWorkerWhileWindowIsBusy(const std::function<void()>& body) {
  // The promise lets the wait have a time limit, which join alone does not offer.
  std::promise<void> done;
  std::thread worker([&] {
    body();
    done.set_value();
  });
  // The outcome is kept before the join and asserted after it: the worker uses `done` and `body`
  // by reference, and a std::thread destroyed while still joinable ends the process. A failed
  // ASSERT_TRUE leaves only this helper, so the calling test goes on.
  const bool finished = done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  worker.join();
  ASSERT_TRUE(finished) << "a call from another thread waited for the window thread";
}

TEST(WindowThreadCallsThreadingTest, CallsPostedFromAWorkerRunInOrderOnTheWindowThread) {
  auto calls = MakeWindowThreadCalls();
  // Neither vector needs a lock: the posted calls fill them on the window thread, which is also
  // the thread that reads them.
  std::vector<int> made;
  std::vector<std::thread::id> threads;
  OnWorkerWhileWindowIsBusy([&] {
    for (int i = 0; i < 2000; ++i) {
      // `i` is captured by value because the call runs long after the loop has moved on.
      calls->Post([&, i] {
        made.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  // The worker has been joined but no message has been handled yet, so all 2000 calls must still
  // be queued.
  EXPECT_TRUE(made.empty()) << "a call ran on the posting thread";
  ASSERT_TRUE(WaitFor([&] { return made.size() == 2000; }));
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(made[static_cast<std::size_t>(i)], i);
  for (const std::thread::id& thread : threads) ASSERT_EQ(thread, std::this_thread::get_id());
}

TEST(WindowThreadCallsTest, DelayedCallsRunOnceAfterTheirDelayAndInTheirOrder) {
  auto calls = MakeWindowThreadCalls();
  std::vector<int> made;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration first_after{};
  // The longer delay is asked for first, so {1, 2} can only come from the order of the delays, not
  // of the requests.
  calls->PostAfter(std::chrono::milliseconds(120), [&] { made.push_back(2); });
  calls->PostAfter(std::chrono::milliseconds(40), [&] {
    first_after = std::chrono::steady_clock::now() - start;
    made.push_back(1);
  });
  ASSERT_TRUE(WaitFor([&] { return made.size() == 2; }));
  EXPECT_EQ(made, (std::vector<int>{1, 2}));
  // The bound is 10 ms under the 40 asked for, which leaves room for the coarse steps of window
  // timers.
  EXPECT_GE(first_after, std::chrono::milliseconds(30)) << "a delayed call ran before its delay";
  // Longer than both delays, so a timer still alive after its first call would show up here as a
  // third entry.
  HandleMessagesFor(std::chrono::milliseconds(200));
  EXPECT_EQ(made.size(), 2u) << "a timer fired twice";
}

TEST(WindowThreadCallsTest, DestroyingTheObjectCancelsEveryCallNotMadeYet) {
  auto calls = MakeWindowThreadCalls();
  bool made = false;
  calls->Post([&] { made = true; });
  calls->PostAfter(std::chrono::milliseconds(10), [&] { made = true; });
  calls.reset();
  // Well past the 10 ms timer, so a call that survived the reset would have run by now.
  HandleMessagesFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(made);
}

TEST(WindowThreadCallsTest, LoopEndCallsRunWhenTheLoopEndsAndNotOnceTheirObjectIsGone) {
  auto kept = MakeWindowThreadCalls();
  auto dropped = MakeWindowThreadCalls();
  int kept_calls = 0;
  int dropped_calls = 0;
  kept->AtLoopEnd([&] { ++kept_calls; });
  dropped->AtLoopEnd([&] { ++dropped_calls; });
  // The destructor removes the loop-end calls registered under this object, so only the one of
  // `kept` is left when the loop ends.
  dropped.reset();
  // Quit from inside the loop, as the main window's close does.
  kept->Post([] { Application::Quit(); });
  EXPECT_EQ(Application::Run(), 0);
  // Checked before the second Run below, since the call stays registered and would count again at
  // that loop's end.
  EXPECT_EQ(kept_calls, 1);
  EXPECT_EQ(dropped_calls, 0);
  // Without a running loop Quit leaves nothing behind for the next one.
  Application::Quit();
  bool ran = false;
  kept->Post([&] {
    ran = true;
    Application::Quit();
  });
  EXPECT_EQ(Application::Run(), 0);
  EXPECT_TRUE(ran) << "a quit message left from outside the loop ended it early";
}

TEST(ControlChannelThreadingTest, AWorkersChangesArriveInOrderWithOnlyTheNewestOfTheLatestKind) {
  ControlChannel channel;
  std::vector<int> every;
  std::vector<int> latest;
  OnWorkerWhileWindowIsBusy([&] {
    for (int i = 0; i < 500; ++i) {
      channel.Run([&, i] { latest.push_back(i); }, ControlChannel::Kind::kLatest);
      // Changes sent without a kind must all arrive: i = 0, 50, ... 450 gives the ten values
      // expected below.
      if (i % 50 == 0) channel.Run([&, i] { every.push_back(i); });
    }
    // -1 marks the end: as the newest change of its kind it must not be dropped, so its arrival
    // shows that the channel has delivered everything before it.
    channel.Run([&] { latest.push_back(-1); }, ControlChannel::Kind::kLatest);
  });
  ASSERT_TRUE(WaitFor([&] { return !ControlChannel::ChangesWaiting() && !latest.empty() && latest.back() == -1; }));
  EXPECT_EQ(every, (std::vector<int>{0, 50, 100, 150, 200, 250, 300, 350, 400, 450}));
  // 501 changes of this kind were sent, so fewer than 20 arriving means that superseded ones were
  // left out.
  EXPECT_LT(latest.size(), 20u) << "bar positions were not coalesced";
  // Stops short of the closing -1, which is smaller than what precedes it: with three entries only
  // the first two are compared.
  for (std::size_t i = 1; i + 1 < latest.size(); ++i) EXPECT_LT(latest[i - 1], latest[i]);
}

}  // namespace
}  // namespace replivo::ui::win32
