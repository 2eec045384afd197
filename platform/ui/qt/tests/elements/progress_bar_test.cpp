/*
 * Tests a progress bar element on a form: its starting state, how values of different kinds become
 * a position from 0 to 100, and when a change reaches the screen. Tests send values through Fire()
 * or straight to the input and read back Position() or the Qt bar. On the window thread the
 * repaint must come within the call, while calls from a worker must return without waiting for the
 * window thread.
 */
#include "platform/elements/progress_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>
#include <QTest>

#include "platform/elements/tests/visual_support.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/ui/qt/testing/wait_for.h"

namespace replivo {
namespace {

using ui::qt::testing::WaitFor;

class ProgressBarTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    bar_ = std::make_unique<THIProgressBar>(*form_);
    bar_->SetBounds(10, 85, 300, 18);
    bar_->Init();
  }
  void TearDown() override {
    bar_.reset();
    FormTest::TearDown();
  }

  void Fire(TData value) { bar_->doPosition(value, 0); }

  std::unique_ptr<THIProgressBar> bar_;
};

TEST_F(ProgressBarTest, StartsEmptyOverZeroToAHundredWithoutText) {
  EXPECT_EQ(bar_->Position(), 0);
  EXPECT_EQ(BarOf(*bar_)->minimum(), 0);
  EXPECT_EQ(BarOf(*bar_)->maximum(), 100);
  EXPECT_EQ(BarOf(*bar_)->orientation(), Qt::Horizontal);
  EXPECT_FALSE(BarOf(*bar_)->isTextVisible());
  EXPECT_EQ(WidgetOf(*bar_)->geometry(), QRect(10, 85, 300, 18));
}

TEST_F(ProgressBarTest, PositionIsTheValueAsIntegerClampedToTheRange) {
  struct Case {
    const char* what;
    TData value;
    int shown;
  };
  // 32.5 lies halfway and goes to the even 32, not 33; 1e12 does not fit a 32-bit integer, so it
  // must be clamped and not wrapped.
  const Case cases[] = {
      {"middle", TData::Integer(42), 42},
      {"full", TData::Integer(100), 100},
      {"above the range shows full", TData::Integer(150), 100},
      {"below the range shows empty", TData::Integer(-5), 0},
      {"a decimal string", TData::String("73"), 73},
      {"a real rounds half to even", TData::Real(32.5), 32},
      {"a huge real", TData::Real(1e12), 100},
      {"zero empties", TData::Integer(0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from 50, a value no case expects, so the input itself must have moved the bar.
    Fire(TData::Integer(50));
    Fire(c.value);
    EXPECT_EQ(bar_->Position(), c.shown);
  }
  Fire(TData::Integer(50));
  Fire(TData());
  EXPECT_EQ(bar_->Position(), 0) << "an empty value gives 0";
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False lets the event go on to the widget, which still paints itself.
    return false;
  }
};

TEST_F(ProgressBarTest, OnTheWindowThreadTheBarIsRepaintedBeforeTheInputReturns) {
  WindowOf(*form_)->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowOf(*form_)));
  // Works off pending paints from showing the window, so that they are not counted.
  QCoreApplication::processEvents();
  PaintCounter counter;
  WidgetOf(*bar_)->installEventFilter(&counter);
  Fire(TData::Integer(60));
  // The test processes no events after Fire(), so a counted paint happened inside the call.
  EXPECT_GT(counter.paints, 0) << "no paint before the event loop ran";
  WidgetOf(*bar_)->removeEventFilter(&counter);
  WindowOf(*form_)->hide();
}

using ProgressBarThreadingTest = ProgressBarTest;

TEST_F(ProgressBarThreadingTest, PositionsFromAWorkerNeverWaitAndEndAtTheLastOne) {
  // The window thread does not process its events until the worker is done:
  // a worker that waited for it would never finish in time.
  std::promise<void> done;
  std::thread worker([&] {
    for (int i = 0; i < 20000; ++i) {
      // Sweeps 0 to 100 again and again; the loop ends at 19999 % 101 = 1, so the 37 sent after it
      // is a real change.
      TData value = TData::Integer(i % 101);
      bar_->doPosition(value, 0);
    }
    TData last = TData::Integer(37);
    bar_->doPosition(last, 0);
    done.set_value();
  });
  const bool finished = done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  worker.join();
  ASSERT_TRUE(finished) << "the worker waited for the window thread";
  // The sweep passes through 37 as well, so the value is checked again once the queue has been
  // worked off.
  ASSERT_TRUE(WaitFor([&] { return bar_->Position() == 37; }));
  // Nothing older arrives after the newest.
  QCoreApplication::processEvents();
  EXPECT_EQ(bar_->Position(), 37);
}

}  // namespace
}  // namespace replivo
