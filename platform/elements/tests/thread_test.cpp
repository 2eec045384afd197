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

TEST_F(ThreadThreading, StopDuringTheDelayCallsThePassOffAndTheNextStartRunsAnew) {
  Pass run;
  THIThread worker;
  worker.Delay = 5000;  // only the stop ends it this soon
  worker.onExecute = EventLink::To<&Pass::doEvent>(&run, 0);
  TData none;
  const auto stopped = [&] {
    TData value;
    worker.Stopped(value, 0);
    return ToInteger(value);
  };

  Start(worker);
  EXPECT_EQ(stopped(), 0);
  worker.doStop(none, 0);
  EXPECT_EQ(stopped(), 1);
  ASSERT_TRUE(WaitFor([&] { return !worker.Running(); }));
  EXPECT_EQ(run.calls, 0);
  EXPECT_EQ(stopped(), 1) << "until the next start";

  worker.Delay = 0;
  Start(worker);
  EXPECT_EQ(stopped(), 0) << "an accepted start clears the request";
  ASSERT_TRUE(WaitFor([&] { return run.calls == 1 && !worker.Running(); }));
}

// A stop that comes once the pass has fired cannot call it off any more; the
// pass sees it through Stopped, which is how the update element learns that
// its coming run was cancelled.
TEST_F(ThreadThreading, AStopAfterTheFiringIsSeenByThePass) {
  struct Reader {
    THIThread* worker = nullptr;
    std::atomic<bool> inside{false}, release{false};
    std::atomic<int> seen{-1};
    void doEvent(TData&, std::uint16_t) {
      inside = true;
      while (!release) std::this_thread::sleep_for(1ms);
      TData value;
      worker->Stopped(value, 0);
      seen = ToInteger(value);
    }
  } reader;
  THIThread worker;
  reader.worker = &worker;
  worker.Delay = 0;
  worker.onExecute = EventLink::To<&Reader::doEvent>(&reader, 0);

  Start(worker);
  ASSERT_TRUE(WaitFor([&] { return reader.inside.load(); }));
  TData none;
  worker.doStop(none, 0);
  reader.release = true;
  ASSERT_TRUE(WaitFor([&] { return !worker.Running(); }));
  EXPECT_EQ(reader.seen, 1);
}

}  // namespace
}  // namespace replivo
