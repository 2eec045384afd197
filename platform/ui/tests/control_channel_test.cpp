/*
 * Checks how ControlChannel carries changes to the window thread: at once when called there,
 * queued without blocking when called from another thread. The threading tests fill the queue from
 * a worker, then let the window thread process its events and compare what ran, in which order and
 * how often. The lists and counters need no lock, because the queued changes touch them on the
 * window thread only.
 */
#include "platform/ui/control_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "platform/ui/tests/wait_for.h"

namespace replivo::ui {
namespace {

using Kind = ControlChannel::Kind;
using testing::WaitFor;

// Runs `body` on another thread and waits for its end WITHOUT processing the
// window thread's events: if a Run from there waited for the window thread,
// this would never return in time.
void OnWorkerWhileWindowIsBusy(const std::function<void()>& body) {
  std::promise<void> done;
  std::thread worker([&] {
    body();
    done.set_value();
  });
  const bool finished = done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // Joined before the assertion: ASSERT_TRUE returns on failure, and destroying a thread that is
  // still joinable ends the process.
  worker.join();
  ASSERT_TRUE(finished) << "a change from another thread waited for the window thread";
}

TEST(ControlChannelTest, OnTheWindowThreadAChangeActsAtOnce) {
  ControlChannel channel;
  int value = 0;
  channel.Run([&] { value = 7; });
  EXPECT_EQ(value, 7);
  channel.Run([&] { value = 8; }, Kind::kLatest);
  EXPECT_EQ(value, 8);
}

TEST(ControlChannelThreadingTest, CallerNeverWaitsAndTheChangesRunLaterOnTheWindowThread) {
  ControlChannel channel;
  std::vector<int> applied;  // touched on the window thread only
  std::vector<std::thread::id> threads;
  OnWorkerWhileWindowIsBusy([&] {
    for (int i = 0; i < 1000; ++i) {
      channel.Run([&applied, &threads, i] {
        applied.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  // The worker has ended and no event has been processed since, so a change already applied can
  // only have run on the worker.
  EXPECT_TRUE(applied.empty()) << "changes ran on the calling thread";
  ASSERT_TRUE(WaitFor([&] { return applied.size() == 1000; }));
  // The default kind must not collapse changes: all 1000 have to arrive, each in its place.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(applied[static_cast<std::size_t>(i)], i);
  for (std::thread::id id : threads) ASSERT_EQ(id, std::this_thread::get_id());
}

TEST(ControlChannelThreadingTest, ChangesArriveInOrderWhileTheWindowKeepsRunning) {
  ControlChannel channel;
  std::vector<int> applied;
  std::thread worker([&] {
    for (int i = 0; i < 5000; ++i) {
      channel.Run([&applied, i] { applied.push_back(i); });
      // Ten short pauses give the window thread a chance to empty the queue, so that changes also
      // arrive at a queue that has run dry.
      if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const bool arrived = WaitFor([&] { return applied.size() == 5000; });
  worker.join();
  ASSERT_TRUE(arrived);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(applied[static_cast<std::size_t>(i)], i);
}

TEST(ControlChannelThreadingTest, LatestValuesQueuedMeanwhileCollapseIntoTheNewest) {
  ControlChannel channel;
  int value = -1;
  int updates = 0;
  OnWorkerWhileWindowIsBusy([&] {
    for (int i = 0; i < 10000; ++i) {
      channel.Run(
          [&value, &updates, i] {
            value = i;
            ++updates;
          },
          Kind::kLatest);
    }
  });
  ASSERT_TRUE(WaitFor([&] { return value == 9999; }));
  // One more round of events, so that a leftover update would still run and raise the count above
  // 1.
  QCoreApplication::processEvents();
  EXPECT_EQ(updates, 1);
}

TEST(ControlChannelThreadingTest, OnlyAdjacentLatestChangesCollapse) {
  ControlChannel channel;
  std::vector<std::string> applied;
  auto latest = [&](std::string v) { channel.Run([&applied, v] { applied.push_back(v); }, Kind::kLatest); };
  auto every = [&](std::string v) { channel.Run([&applied, v] { applied.push_back(v); }, Kind::kEvery); };
  OnWorkerWhileWindowIsBusy([&] {
    latest("1");
    latest("2");
    every("a");
    latest("3");
    latest("4");
    every("b");
    every("c");
  });
  ASSERT_TRUE(WaitFor([&] { return applied.size() == 5; }));
  // "2" replaces "1", but "a" then stands between, so "3" leaves "2" alone and is itself replaced
  // by "4". "b" and "c" are adjacent too, yet both stay because they are of kind kEvery.
  EXPECT_EQ(applied, (std::vector<std::string>{"2", "a", "4", "b", "c"}));
}

TEST(ControlChannelThreadingTest, AWindowThreadChangeComesAfterTheChangesAlreadyQueued) {
  ControlChannel channel;
  std::vector<std::string> applied;
  OnWorkerWhileWindowIsBusy([&] {
    for (const char* v : {"w1", "w2", "w3"}) channel.Run([&applied, v] { applied.push_back(v); });
  });
  // Run has to apply the three waiting changes before its own; acting at once without that would
  // put "main" first and let older changes overwrite newer ones.
  channel.Run([&] { applied.push_back("main"); });
  EXPECT_EQ(applied, (std::vector<std::string>{"w1", "w2", "w3", "main"}));
  // The call still on its way finds nothing left to do.
  QCoreApplication::processEvents();
  EXPECT_EQ(applied.size(), 4u);
}

TEST(ControlChannelThreadingTest, DestroyingTheChannelDropsWhatIsStillQueued) {
  // Declared outside the block, so the counter outlives the channel and a change that ran too late
  // would still be counted.
  int ran = 0;
  {
    ControlChannel channel;
    OnWorkerWhileWindowIsBusy([&] { channel.Run([&ran] { ++ran; }); });
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace replivo::ui
