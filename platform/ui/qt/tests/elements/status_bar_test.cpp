/*
 * Drives the status bar element over real Qt widgets. The fixture builds one bar on the base
 * class's form, links its change event to a recorder and initialises it; the tests then send
 * values in through doText and read them back with Text(). One test calls doText from a second
 * thread, to check the order of texts that come from two threads.
 */
#include "platform/elements/status_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <QLabel>
#include <QStatusBar>

#include "platform/elements/tests/visual_support.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/ui/qt/testing/wait_for.h"

namespace replivo {
namespace {

using testing::Recorder;
using ui::qt::testing::WaitFor;

class StatusBarTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    bar_ = std::make_unique<THIStatusBar>(*form_);
    bar_->SetSizeGrip(true);
    bar_->SetText("");
    bar_->onChange = changes_.Link();
    bar_->Init();
  }
  void TearDown() override {
    // The bar was built on the form, so it is destroyed before the base class tears down.
    bar_.reset();
    FormTest::TearDown();
  }

  void Fire(TData value) { bar_->doText(value, 0); }

  Recorder changes_;
  std::unique_ptr<THIStatusBar> bar_;
};

TEST_F(StatusBarTest, OneLeftAlignedAreaAcrossTheWholeWidthEmptyAtStart) {
  EXPECT_EQ(bar_->Text(), "");
  EXPECT_TRUE(BarOf(*bar_)->isSizeGripEnabled());
  EXPECT_EQ(WidgetOf(*bar_)->width(), WindowOf(*form_)->width());
  EXPECT_EQ(AreaOf(*bar_)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  EXPECT_EQ(AreaOf(*bar_)->textFormat(), Qt::PlainText);
}

TEST_F(StatusBarTest, TextInputReplacesTheTextOfItsArea) {
  Fire(TData::String("Источник 12 файлов Приёмник 5 файлов"));
  EXPECT_EQ(bar_->Text(), "Источник 12 файлов Приёмник 5 файлов");
  Fire(TData::Integer(3));
  EXPECT_EQ(bar_->Text(), "3");
  Fire(TData());
  EXPECT_EQ(bar_->Text(), "");
  // One change event for each of the three calls, the empty value that clears the text included.
  EXPECT_EQ(changes_.got.size(), 3u);
}

using StatusBarThreadingTest = StatusBarTest;

TEST_F(StatusBarThreadingTest, TextsFromAWorkerAndTheWindowThreadKeepTheirOrder) {
  std::promise<void> done;
  std::thread worker([&] {
    for (int i = 0; i < 1000; ++i) {
      TData text = TData::String("worker " + std::to_string(i));
      bar_->doText(text, 0);
    }
    done.set_value();
  });
  // The window thread waits here without running its event loop, so the worker gets through its
  // 1000 calls only if doText does not wait for that loop.
  const bool finished = done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  worker.join();
  ASSERT_TRUE(finished) << "the worker waited for the window thread";
  // A text set on the window thread after the worker's comes after them.
  Fire(TData::String("window"));
  EXPECT_EQ(bar_->Text(), "window");
  // Events still queued by the worker's calls run now; none of them may put an older text over the
  // newer one.
  QCoreApplication::processEvents();
  EXPECT_EQ(bar_->Text(), "window");
}

}  // namespace
}  // namespace replivo
