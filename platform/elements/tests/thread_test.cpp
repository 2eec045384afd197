#include "platform/elements/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/links/tests/live_links.h"

namespace replivo {
namespace {

using namespace std::chrono_literals;

// Waits for something that arrives later; the generous limit only keeps a
// broken build from hanging.
template <class Predicate>
bool WaitFor(Predicate done) {
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The execute output's target: counts its calls, notes the thread, and can
// be held inside the call until the test lets it go.
struct Pass {
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  std::atomic<bool> hold{false};
  std::atomic<bool> finished{false};
  std::thread::id thread;

  void doEvent(TData& data, std::uint16_t) {
    thread = std::this_thread::get_id();
    EXPECT_TRUE(data.IsEmpty());
    inside = true;
    while (hold) std::this_thread::sleep_for(1ms);
    ++calls;
    finished = true;
    inside = false;
  }
};

class ThreadThreading : public testing::LiveLinks {
 protected:
  void Start(THIThread& worker) {
    TData none;
    worker.doStart(none, 0);
  }
};

TEST_F(ThreadThreading, FiresOnceOnTheWorkerAfterTheDelay) {
  Pass run;
  THIThread worker;
  worker.Delay = 20;
  worker.onExecute = EventLink::To<&Pass::doEvent>(&run, 0);

  Start(worker);
  EXPECT_TRUE(worker.Running()) << "marked running before the start returns";
  ASSERT_TRUE(WaitFor([&] { return !worker.Running(); }));
  worker.Join();

  EXPECT_EQ(run.calls, 1);
  EXPECT_NE(run.thread, std::this_thread::get_id());
}

TEST_F(ThreadThreading, StartWhileRunningIsIgnoredAndAStartAfterTheEndIsTaken) {
  Pass run;
  run.hold = true;
  THIThread worker;
  worker.Delay = 30;
  worker.onExecute = EventLink::To<&Pass::doEvent>(&run, 0);

  Start(worker);
  Start(worker);  // during the delay
  ASSERT_TRUE(WaitFor([&] { return run.inside.load(); }));
  Start(worker);  // while the output runs
  EXPECT_TRUE(worker.Running());
  run.hold = false;
  ASSERT_TRUE(WaitFor([&] { return !worker.Running(); }));
  EXPECT_EQ(run.calls, 1);

  Start(worker);
  ASSERT_TRUE(WaitFor([&] { return run.calls == 2; }));
  worker.Join();
  EXPECT_EQ(run.calls, 2);
}

TEST_F(ThreadThreading, CancelDuringTheDelayNeverFiresAndRefusesLaterStarts) {
  Pass run;
  THIThread worker;
  worker.Delay = 5000;  // long enough that only the cancel ends it before it fires
  worker.onExecute = EventLink::To<&Pass::doEvent>(&run, 0);

  Start(worker);
  worker.Cancel();
  worker.Join();
  EXPECT_FALSE(worker.Running());
  EXPECT_EQ(run.calls, 0);

  Start(worker);
  EXPECT_FALSE(worker.Running()) << "a cancelled element starts nothing";
}

TEST_F(ThreadThreading, DestructorEndsAPendingDelay) {
  Pass run;
  {
    THIThread worker;
    worker.Delay = 5000;
    worker.onExecute = EventLink::To<&Pass::doEvent>(&run, 0);
    Start(worker);
  }
  EXPECT_EQ(run.calls, 0);
}

TEST_F(ThreadThreading, JoinWaitsForTheOutputInProgress) {
  Pass run;
  run.hold = true;
  THIThread worker;
  worker.Delay = 0;
  worker.onExecute = EventLink::To<&Pass::doEvent>(&run, 0);

  Start(worker);
  ASSERT_TRUE(WaitFor([&] { return run.inside.load(); }));
  worker.Cancel();  // too late for this pass: it is already inside the output
  std::thread release([&] {
    std::this_thread::sleep_for(20ms);
    run.hold = false;
  });
  worker.Join();
  EXPECT_TRUE(run.finished);
  EXPECT_FALSE(worker.Running());
  release.join();
}

TEST_F(ThreadThreading, RepeatingWorkerEndsOnStop) {
  Pass run;
  THIThread worker;
  worker.Delay = 1;
  worker.SinglePass = false;
  worker.onExecute = EventLink::To<&Pass::doEvent>(&run, 0);

  Start(worker);
  ASSERT_TRUE(WaitFor([&] { return run.calls >= 3; }));
  TData none;
  worker.doStop(none, 0);
  ASSERT_TRUE(WaitFor([&] { return !worker.Running(); }));
  const int calls = run.calls;
  worker.Join();
  EXPECT_EQ(run.calls, calls);
}

}  // namespace
}  // namespace replivo
