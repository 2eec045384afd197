/*
 * Shows the real information box and checks its title, text, icon, buttons and parent. The call
 * blocks until the box is dismissed, so a timer queued beforehand inspects the box from within its
 * event loop and presses OK.
 */
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace replivo::ui::qt {
namespace {

// The icon and parent defaults are the opposite of what the test expects, so a record left
// unfilled cannot pass.
struct SeenBox {
  bool seen = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::Information;
  QMessageBox::StandardButtons buttons;
  int button_count = 0;
  bool has_parent = true;
};

// Looks at the modal box once it is up, then presses its OK button.
void InspectAndDismiss(SeenBox& seen) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr) {
    // The box is not up yet, so look again in 10 ms.
    QTimer::singleShot(10, [&seen] { InspectAndDismiss(seen); });
    return;
  }
  seen.seen = true;
  seen.title = box->windowTitle();
  seen.text = box->text();
  seen.icon = box->icon();
  seen.buttons = box->standardButtons();
  seen.button_count = static_cast<int>(box->buttons().size());
  seen.has_parent = box->parentWidget() != nullptr;
  // Comes last, as the click ends the box and lets the blocked call return.
  box->button(QMessageBox::Ok)->click();
}

TEST(MessageBoxTest, InformationBoxHasNoOwnerNoIconAndOnlyOk) {
  SeenBox seen;
  QTimer::singleShot(0, [&seen] { InspectAndDismiss(seen); });
  ShowInformationBox("Сделано в HiAsm.", "HiAsm Info");  // returns once dismissed
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.title, QStringLiteral("HiAsm Info"));
  EXPECT_EQ(seen.text, QStringLiteral("Сделано в HiAsm."));
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(seen.button_count, 1);
  EXPECT_FALSE(seen.has_parent);
}

}  // namespace
}  // namespace replivo::ui::qt
