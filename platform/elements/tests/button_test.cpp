/*
 * Sends Qt mouse and key events to a push button in a shown form and counts what arrives at its
 * click output. Key events depend on the focus, so the fixture waits until the window is active
 * and the tests wait for the focus before they type.
 */
#include "platform/elements/button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "platform/elements/tests/visual_support.h"
#include "platform/ui/testing/wait_for.h"

namespace replivo {
namespace {

using testing::Recorder;
using ui::testing::WaitFor;

class ButtonTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    button_ = std::make_unique<THIButton>(*form_);
    button_->SetBounds(240, 300, 70, 20);
    button_->SetCaption("Copy");
    button_->onClick = clicks_.Link();
    button_->Init();
    form_->Window()->show();
    form_->Window()->activateWindow();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test types into a window
    // that never became active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_->Window()));
  }
  void TearDown() override {
    form_->Window()->hide();
    // The button is built on *form_ and belongs to its window, so it has to go before the base
    // class tears the form down.
    button_.reset();
    FormTest::TearDown();
  }

  Recorder clicks_;
  std::unique_ptr<THIButton> button_;
};

TEST_F(ButtonTest, AMouseClickOrTheSpaceBarFiresTheClickOutputWithTheDataValue) {
  EXPECT_EQ(button_->Button()->text(), QStringLiteral("Copy"));
  EXPECT_EQ(button_->Widget()->geometry(), QRect(240, 300, 70, 20));
  QTest::mouseClick(button_->Button(), Qt::LeftButton);
  ASSERT_EQ(clicks_.got.size(), 1u);
  EXPECT_TRUE(clicks_.got[0].IsEmpty()) << "the data value is empty unless set";

  button_->Data = TData::String("payload");
  button_->Widget()->setFocus();
  ASSERT_TRUE(WaitFor([&] { return button_->Widget()->hasFocus(); }));
  QTest::keyClick(button_->Button(), Qt::Key_Space);
  ASSERT_EQ(clicks_.got.size(), 2u);
  EXPECT_EQ(ToText(clicks_.got[1]), "payload");
  EXPECT_EQ(ToText(button_->Data), "payload") << "each click fires a copy";
}

TEST_F(ButtonTest, EnterAndEscPressNoButton) {
  // Only button_ is linked to clicks_. With the focus on `other`, a recorded click would mean that
  // Enter had reached button_ as the window's default button.
  THIButton other(*form_);
  other.Init();
  // Neither on the window nor on the button itself while it has the focus.
  for (QWidget* target : {static_cast<QWidget*>(other.Widget()), static_cast<QWidget*>(button_->Widget())}) {
    target->setFocus();
    ASSERT_TRUE(WaitFor([&] { return target->hasFocus(); }));
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
    QTest::keyClick(target, Qt::Key_Escape);
  }
  EXPECT_TRUE(clicks_.got.empty());
  // Qt lets Enter press a default or auto-default button in a dialog, so both properties must be
  // off.
  EXPECT_FALSE(button_->Button()->isDefault());
  EXPECT_FALSE(button_->Button()->autoDefault());
}

}  // namespace
}  // namespace replivo
