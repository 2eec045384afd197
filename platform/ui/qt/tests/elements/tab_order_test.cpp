// Keyboard navigation through the controls of a window laid out like the
// program's: Tab follows the creation order, wraps around at either end and
// passes over the controls that take no focus and the browse buttons.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "platform/elements/button.h"
#include "platform/elements/edit_ex.h"
#include "platform/elements/label.h"
#include "platform/elements/memo.h"
#include "platform/elements/progress_bar.h"
#include "platform/elements/status_bar.h"
#include "platform/elements/tests/visual_support.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/links/start_actions.h"
#include "platform/ui/qt/testing/wait_for.h"

namespace replivo {
namespace {

using ui::qt::testing::WaitFor;

// Builds ten controls on one form, shows and activates the window, and lets the tests press Tab
// and see where the focus lands. Positions deliberately disagree with creation order: the copy
// button is made first but sits near the bottom, at 300, while the source box made after it sits
// at the top, at 5. A ring that followed the layout would therefore fail.
class TabOrderTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    copy_ = Make<THIButton>(240, 300, 70, 20);
    total_ = Make<THIProgressBar>(10, 85, 300, 18);
    source_ = Make<THIEditEx>(10, 5, 300, 34);
    dest_ = Make<THIEditEx>(10, 45, 300, 34);
    cancel_ = Make<THIButton>(10, 300, 70, 20);
    file_ = Make<THIProgressBar>(10, 110, 300, 18);
    names_ = Make<THILabel>(10, 135, 300, 30);
    memo_ = Make<THIMemo>(10, 190, 300, 100);
    caption_ = Make<THILabel>(10, 175, 26, 17);
    status_ = Make<THIStatusBar>(0, 0, 0, 0);
    RunStartActions();  // applies the tab order, shows the window
    WindowOf(*form_)->activateWindow();
    // Qt reports a focus widget only while one of its windows is active. If activation fails, the
    // fatal assertion here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(WindowOf(*form_)));
  }
  void TearDown() override {
    // The window is hidden before its controls go, and the controls go before the base class tears
    // down the form they were built on.
    WindowOf(*form_)->hide();
    controls_.clear();
    FormTest::TearDown();
  }

  template <class T>
  T* Make(int left, int top, int width, int height) {
    auto control = std::make_unique<T>(*form_);
    control->SetBounds(left, top, width, height);
    control->Init();
    T* raw = control.get();
    // Growing the vector moves only the owning pointers, not the controls, so the raw pointer
    // returned stays valid until the controls are cleared.
    controls_.push_back(std::move(control));
    return raw;
  }

  // Sends the key to the widget that has the focus, or to the window if none has, and returns the
  // widget focused afterwards, which may be nullptr.
  QWidget* Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* from = QApplication::focusWidget();
    QTest::keyClick(from != nullptr ? from : WindowOf(*form_), key, modifiers);
    return QApplication::focusWidget();
  }

  std::vector<std::unique_ptr<THIControl>> controls_;  // destroyed in reverse creation order
  THIButton* copy_ = nullptr;
  THIProgressBar* total_ = nullptr;
  THIEditEx* source_ = nullptr;
  THIEditEx* dest_ = nullptr;
  THIButton* cancel_ = nullptr;
  THIProgressBar* file_ = nullptr;
  THILabel* names_ = nullptr;
  THIMemo* memo_ = nullptr;
  THILabel* caption_ = nullptr;
  THIStatusBar* status_ = nullptr;
};

TEST_F(TabOrderTest, TabRunsThroughTheFocusableControlsInCreationOrderAndWraps) {
  // Five of the ten controls: the two progress bars, the two labels and the status bar take no
  // part. An edit box is represented by its inner line edit, since that is what receives the
  // focus.
  const std::vector<QWidget*> ring = {WidgetOf(*copy_), EditOf(*source_), EditOf(*dest_), WidgetOf(*cancel_),
                                      WidgetOf(*memo_)};
  WidgetOf(*copy_)->setFocus();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == WidgetOf(*copy_); }));
  // Twice round, forward: the last control leads to the first.
  for (int step = 1; step <= 10; ++step) {
    SCOPED_TRACE(step);
    // The focus starts at place 0, so step 1 expects place 1, step 5 gives 5 % 5 = 0, the copy
    // button again, and step 10 closes the second round.
    EXPECT_EQ(Press(Qt::Key_Tab), ring[static_cast<std::size_t>(step) % ring.size()]);
  }
  // And back with Shift+Tab, wrapping from the first to the last.
  for (int step = 1; step <= 10; ++step) {
    SCOPED_TRACE(step);
    // Counting down from 10 keeps the unsigned subtraction from going below zero: step 1 gives 9 %
    // 5 = 4, the memo, and step 10 gives 0.
    const std::size_t expected = (ring.size() * 2 - static_cast<std::size_t>(step)) % ring.size();
    EXPECT_EQ(Press(Qt::Key_Backtab), ring[expected]);
  }
}

TEST_F(TabOrderTest, TheMemoPassesTabOnInsteadOfTypingIt) {
  WidgetOf(*memo_)->setFocus();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == WidgetOf(*memo_); }));
  // The memo is the last of the ring, so Tab leads to the first control.
  EXPECT_EQ(Press(Qt::Key_Tab), WidgetOf(*copy_));
  EXPECT_EQ(memo_->Text(), "");
}

TEST_F(TabOrderTest, AnExplicitTabOrderReordersTheRing) {
  // The destination box first, then the rest as created.
  dest_->SetTabOrder(-1);
  // The order was already applied once during set-up, so it is applied again after the change. The
  // ring is now destination, copy, source, cancel, memo; five presses from the cancel button go
  // round it once.
  form_->ApplyTabOrder();
  WidgetOf(*cancel_)->setFocus();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == WidgetOf(*cancel_); }));
  EXPECT_EQ(Press(Qt::Key_Tab), WidgetOf(*memo_));
  EXPECT_EQ(Press(Qt::Key_Tab), EditOf(*dest_));
  EXPECT_EQ(Press(Qt::Key_Tab), WidgetOf(*copy_));
  EXPECT_EQ(Press(Qt::Key_Tab), EditOf(*source_));
  EXPECT_EQ(Press(Qt::Key_Tab), WidgetOf(*cancel_));
}

TEST_F(TabOrderTest, AfterABrowseClickNoControlHasTheFocusAndTabStartsOverFromTheWindow) {
  EditOf(*source_)->setFocus();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == EditOf(*source_); }));
  QTest::mouseClick(BrowseButtonOf(*source_), Qt::LeftButton);
  QCoreApplication::processEvents();
  for (const auto& control : controls_) {
    SCOPED_TRACE(WidgetOf(*control)->metaObject()->className());
    EXPECT_FALSE(WidgetOf(*control)->hasFocus());
    // Controls that take no focus have no focus widget, hence the null check.
    if (FocusWidgetOf(*control) != nullptr) {
      EXPECT_FALSE(FocusWidgetOf(*control)->hasFocus());
    }
  }
  EXPECT_FALSE(BrowseButtonOf(*source_)->hasFocus());
  QWidget* focused = QApplication::focusWidget();
  // Either outcome counts as no control being focused. Press copes with both, as it sends the key
  // to the window when there is no focus widget.
  EXPECT_TRUE(focused == nullptr || focused == WindowOf(*form_));
  // Tab from there reaches a control of the ring, never a browse button.
  QWidget* next = Press(Qt::Key_Tab);
  EXPECT_NE(next, BrowseButtonOf(*source_));
  EXPECT_NE(next, BrowseButtonOf(*dest_));
  EXPECT_NE(next, nullptr);
}

}  // namespace
}  // namespace replivo
