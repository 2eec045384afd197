/*
 * Tests a multi-line text element that puts each added value on top, followed by a line break. The
 * fixture links a recorder to the change event, and tests drive the element through Add() and
 * Clear(), then compare the whole text, the event count or the state of the Qt editor behind it.
 * The last test sends the same inputs from a worker thread while the window thread is blocked.
 */
#include "platform/elements/memo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/elements/tests/visual_support.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/ui/qt/testing/wait_for.h"

namespace replivo {
namespace {

using testing::Recorder;
using ui::qt::testing::WaitFor;

class MemoTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    memo_ = std::make_unique<THIMemo>(*form_);
    memo_->SetBounds(10, 190, 300, 100);
    memo_->SetCtl3D(true);
    memo_->onChange = changes_.Link();
    memo_->Init();
  }
  void TearDown() override {
    // Destroyed before the form it was built on.
    memo_.reset();
    FormTest::TearDown();
  }

  void Add(TData value) { memo_->doAdd(value, 0); }
  void Clear() {
    TData none;
    memo_->doClear(none, 1);
  }

  Recorder changes_;
  std::unique_ptr<THIMemo> memo_;
};

TEST_F(MemoTest, NewLinesGoOnTopEachEndedByALineBreak) {
  EXPECT_EQ(memo_->Text(), "");
  Add(TData::String("A"));
  EXPECT_EQ(memo_->Text(), "A\r\n");
  Add(TData::String("B"));
  EXPECT_EQ(memo_->Text(), "B\r\nA\r\n");
  // Other kinds are shown as their text; an empty value adds an empty line.
  Add(TData::Integer(-12));
  Add(TData());
  EXPECT_EQ(memo_->Text(), "\r\n-12\r\nB\r\nA\r\n");
  // One change event per add, the empty value included.
  EXPECT_EQ(changes_.got.size(), 4u);
}

TEST_F(MemoTest, ClearEmptiesTheListAndLaterLinesStartAfresh) {
  Add(TData::String("old"));
  Clear();
  EXPECT_EQ(memo_->Text(), "");
  Add(TData::String("new"));
  EXPECT_EQ(memo_->Text(), "new\r\n");
  // Two adds and one clear: clearing fires the change event too.
  EXPECT_EQ(changes_.got.size(), 3u);
}

TEST_F(MemoTest, IsAnEditableListWithBothScrollBarsShowingItsBeginning) {
  QPlainTextEdit* edit = EditOf(*memo_);
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_NE(edit->frameShape(), QFrame::NoFrame) << "3-D look on";
  EXPECT_EQ(WidgetOf(*memo_)->geometry(), QRect(10, 190, 300, 100));

  WindowOf(*form_)->show();
  for (int i = 0; i < 200; ++i) Add(TData::String("line " + std::to_string(i)));
  // The user scrolls down; the next line brings the view back to the top,
  // where the new line is.
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
  // Without a view that is really scrolled down, the return to the top below would prove nothing.
  ASSERT_GT(edit->verticalScrollBar()->value(), 0);
  Add(TData::String("newest"));
  EXPECT_EQ(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->minimum());
  // Point (2, 2) is in viewport coordinates, so this reads the topmost visible line.
  EXPECT_EQ(edit->cursorForPosition(QPoint(2, 2)).block().text(), QStringLiteral("newest"));
  WindowOf(*form_)->hide();
}

TEST_F(MemoTest, TextWithItsOwnLineBreaksKeepsThem) {
  Add(TData::String("one\r\ntwo"));
  // The value goes in as one block: its lines keep their order, and a single break is added after
  // the last.
  EXPECT_EQ(memo_->Text(), "one\r\ntwo\r\n");
}

using MemoThreadingTest = MemoTest;

TEST_F(MemoThreadingTest, AThousandLinesFromAWorkerAllArriveInOrderWithoutWaiting) {
  Add(TData::String("before"));
  std::promise<void> done;
  std::thread worker([&] {
    TData none;
    // Clearing from the worker checks the order across both kinds of input: a late clear would
    // remove new lines, a lost one would leave "before" at the end.
    memo_->doClear(none, 1);
    for (int i = 0; i < 1000; ++i) {
      TData line = TData::String("error " + std::to_string(i));
      memo_->doAdd(line, 0);
    }
    done.set_value();
  });
  // The window thread stays away from its events meanwhile.
  const bool finished = done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  worker.join();
  ASSERT_TRUE(finished) << "the worker waited for the window thread";

  std::string expected;
  // Counts down because the last line added, 999, ends up on top.
  for (int i = 999; i >= 0; --i) expected += "error " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(WaitFor([&] { return memo_->Text() == expected; })) << memo_->Text().substr(0, 200);
}

}  // namespace
}  // namespace replivo
