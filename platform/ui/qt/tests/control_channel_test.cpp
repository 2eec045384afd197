#include "platform/ui/control_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include "platform/ui/qt/testing/wait_for.h"

namespace replivo::ui::qt {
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
  EXPECT_TRUE(applied.empty()) << "changes ran on the calling thread";
  ASSERT_TRUE(WaitFor([&] { return applied.size() == 1000; }));
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(applied[static_cast<std::size_t>(i)], i);
  for (std::thread::id id : threads) ASSERT_EQ(id, std::this_thread::get_id());
}

TEST(ControlChannelThreadingTest, ChangesArriveInOrderWhileTheWindowKeepsRunning) {
  ControlChannel channel;
  std::vector<int> applied;
  std::thread worker([&] {
    for (int i = 0; i < 5000; ++i) {
      channel.Run([&applied, i] { applied.push_back(i); });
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
  EXPECT_EQ(applied, (std::vector<std::string>{"2", "a", "4", "b", "c"}));
}

TEST(ControlChannelThreadingTest, AWindowThreadChangeComesAfterTheChangesAlreadyQueued) {
  ControlChannel channel;
  std::vector<std::string> applied;
  OnWorkerWhileWindowIsBusy([&] {
    for (const char* v : {"w1", "w2", "w3"}) channel.Run([&applied, v] { applied.push_back(v); });
  });
  channel.Run([&] { applied.push_back("main"); });
  EXPECT_EQ(applied, (std::vector<std::string>{"w1", "w2", "w3", "main"}));
  // The call still on its way finds nothing left to do.
  QCoreApplication::processEvents();
  EXPECT_EQ(applied.size(), 4u);
}

TEST(ControlChannelThreadingTest, DestroyingTheChannelDropsWhatIsStillQueued) {
  int ran = 0;
  {
    ControlChannel channel;
    OnWorkerWhileWindowIsBusy([&] { channel.Run([&ran] { ++ran; }); });
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 0);
}

// A pass's bar: positions fast from a worker, error lines among them, while
// the window keeps running. Every line arrives, everything in the order it
// was sent, and the bar ends at the last position.
TEST(ControlChannelThreadingTest, PositionsCollapseAndLinesArriveInOrderWhileTheWindowRuns) {
  ControlChannel channel;
  std::vector<int> applied;  // positions as i, line i as -1 - i
  std::thread worker([&] {
    for (int i = 0; i < 10000; ++i) {
      channel.Run([&applied, i] { applied.push_back(i); }, Kind::kLatest);
      if (i % 10 == 3) channel.Run([&applied, i] { applied.push_back(-1 - i); });
      if (i % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const bool arrived = WaitFor([&] { return !applied.empty() && applied.back() == 9999; });
  worker.join();
  ASSERT_TRUE(arrived);
  int lines = 0;
  int last_sent = -1;  // 10 * i + 0 for position i, 10 * i + 1 for line i
  for (int v : applied) {
    const int sent = v >= 0 ? 10 * v : 10 * (-1 - v) + 1;
    ASSERT_GT(sent, last_sent) << "out of order at " << v;
    last_sent = sent;
    if (v < 0) ++lines;
  }
  EXPECT_EQ(lines, 1000);
}

// The end of a pass: a burst right after a flush waits for the next one,
// which must still come though nothing else is sent.
TEST(ControlChannelThreadingTest, TheLastChangesAfterAFlushStillArrive) {
  ControlChannel bar;
  ControlChannel label;
  int position = -1;
  std::string text = "unset";
  OnWorkerWhileWindowIsBusy([&] { bar.Run([&] { position = 100; }, Kind::kLatest); });
  ASSERT_TRUE(WaitFor([&] { return position == 100; }));
  OnWorkerWhileWindowIsBusy([&] {
    label.Run([&] { text = "/src/file.txt"; }, Kind::kLatest);
    label.Run([&] { text.clear(); }, Kind::kLatest);
    bar.Run([&] { position = 0; }, Kind::kLatest);
  });
  EXPECT_TRUE(ControlChannel::ChangesWaiting());
  EXPECT_TRUE(WaitFor([&] { return position == 0 && text.empty(); }));
  EXPECT_FALSE(ControlChannel::ChangesWaiting());
}

// A window closed right after a pass ends the message loop before the next
// flush is due: what waits is carried out as the loop ends.
TEST(ControlChannelThreadingTest, ChangesWaitingWhenTheMessageLoopEndsAreCarriedOut) {
  ControlChannel bar;
  int position = -1;
  OnWorkerWhileWindowIsBusy([&] { bar.Run([&] { position = 100; }, Kind::kLatest); });
  ASSERT_TRUE(WaitFor([&] { return position == 100; }));
  OnWorkerWhileWindowIsBusy([&] { bar.Run([&] { position = 0; }, Kind::kLatest); });
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_EQ(position, 0);
  EXPECT_FALSE(ControlChannel::ChangesWaiting());
}

// Counts the calls that travel through the window thread's event queue.
class QueuedCallCounter : public QObject {
 public:
  QueuedCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~QueuedCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  int calls = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) ++calls;
    return QObject::eventFilter(watched, event);
  }
};

TEST(ControlChannelThreadingTest, OneQueuedCallCarriesTheChangesOfEveryChannel) {
  std::vector<std::unique_ptr<ControlChannel>> channels;
  for (int i = 0; i < 50; ++i) channels.push_back(std::make_unique<ControlChannel>());
  std::vector<int> applied(channels.size(), 0);
  QCoreApplication::processEvents();
  QueuedCallCounter counter;
  OnWorkerWhileWindowIsBusy([&] {
    for (int round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < channels.size(); ++i) channels[i]->Run([&applied, i] { ++applied[i]; });
    }
  });
  ASSERT_TRUE(WaitFor([&] { return applied == std::vector<int>(channels.size(), 3); }));
  EXPECT_EQ(counter.calls, 1);
}

TEST(ControlChannelThreadingTest, AWindowThreadChangeActsAtOnceWhileOthersWaitForTheFlush) {
  ControlChannel waiting;
  ControlChannel direct;
  std::vector<std::string> applied;
  OnWorkerWhileWindowIsBusy([&] { waiting.Run([&applied] { applied.push_back("worker"); }, Kind::kLatest); });
  direct.Run([&applied] { applied.push_back("window"); }, Kind::kLatest);
  EXPECT_EQ(applied, (std::vector<std::string>{"window"}));
  ASSERT_TRUE(WaitFor([&] { return applied.size() == 2; }));
  EXPECT_EQ(applied, (std::vector<std::string>{"window", "worker"}));
}

// Controls go one by one at teardown while a flush is on its way: the
// flush skips the channels gone and still serves the others.
TEST(ControlChannelThreadingTest, AFlushOnItsWaySkipsTheChannelsDestroyed) {
  auto gone = std::make_unique<ControlChannel>();
  ControlChannel kept;
  int gone_ran = 0;
  int kept_ran = 0;
  OnWorkerWhileWindowIsBusy([&] {
    gone->Run([&gone_ran] { ++gone_ran; });
    kept.Run([&kept_ran] { ++kept_ran; });
  });
  gone.reset();
  ASSERT_TRUE(WaitFor([&] { return kept_ran == 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(gone_ran, 0);
}

}  // namespace
}  // namespace replivo::ui::qt
