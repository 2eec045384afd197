/*
 * Checks that a button fires its click output for the mouse and the space bar but not for Enter or
 * Esc. The fixture links the output to a recorder and shows and activates the form's window,
 * because the key tests need a widget that really holds the focus.
 */
#include "platform/elements/button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "platform/elements/tests/visual_support.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/ui/qt/testing/wait_for.h"

namespace replivo {
namespace {

using testing::Recorder;
using ui::qt::testing::WaitFor;

class ButtonTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    button_ = std::make_unique<THIButton>(*form_);
    button_->SetBounds(240, 300, 70, 20);
    button_->SetCaption("Copy");
    button_->onClick = clicks_.Link();
    button_->Init();
    WindowOf(*form_)->show();
    WindowOf(*form_)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WindowOf(*form_)));
  }
  void TearDown() override {
    WindowOf(*form_)->hide();
    // The button was built on the form, so it goes before the base class tears the form down.
    button_.reset();
    FormTest::TearDown();
  }

  Recorder clicks_;
  std::unique_ptr<THIButton> button_;
};

TEST_F(ButtonTest, AMouseClickOrTheSpaceBarFiresTheClickOutputWithTheDataValue) {
  EXPECT_EQ(ButtonOf(*button_)->text(), QStringLiteral("Copy"));
  EXPECT_EQ(WidgetOf(*button_)->geometry(), QRect(240, 300, 70, 20));
  QTest::mouseClick(ButtonOf(*button_), Qt::LeftButton);
  ASSERT_EQ(clicks_.got.size(), 1u);
  EXPECT_TRUE(clicks_.got[0].IsEmpty()) << "the data value is empty unless set";

  button_->Data = TData::String("payload");
  WidgetOf(*button_)->setFocus();
  // The focus change may need the event loop, and the key is sent only once it has happened.
  ASSERT_TRUE(WaitFor([&] { return WidgetOf(*button_)->hasFocus(); }));
  QTest::keyClick(ButtonOf(*button_), Qt::Key_Space);
  ASSERT_EQ(clicks_.got.size(), 2u);
  EXPECT_EQ(ToText(clicks_.got[1]), "payload");
  EXPECT_EQ(ToText(button_->Data), "payload") << "each click fires a copy";
}

TEST_F(ButtonTest, EnterAndEscPressNoButton) {
  // A second button, so that the keys are also tried while button_ is not the focused one. A
  // default button would react to Enter even then.
  THIButton other(*form_);
  other.Init();
  // Neither on the window nor on the button itself while it has the focus.
  for (QWidget* target : {static_cast<QWidget*>(WidgetOf(other)), static_cast<QWidget*>(WidgetOf(*button_))}) {
    target->setFocus();
    ASSERT_TRUE(WaitFor([&] { return target->hasFocus(); }));
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
    QTest::keyClick(target, Qt::Key_Escape);
  }
  EXPECT_TRUE(clicks_.got.empty());
  // In a QDialog, Qt lets Enter press a default or auto-default button, so both flags have to be
  // off.
  EXPECT_FALSE(ButtonOf(*button_)->isDefault());
  EXPECT_FALSE(ButtonOf(*button_)->autoDefault());
}

}  // namespace
}  // namespace replivo
