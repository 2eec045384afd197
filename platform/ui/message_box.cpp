/*
 * Shows a parentless box and blocks in its event loop until dismissed.
 */
#include "platform/ui/message_box.h"

#include <QMessageBox>

#include "platform/ui/text_conversion.h"

namespace replivo::ui {

void ShowInformationBox(std::string_view text, std::string_view caption) {
  QMessageBox box(QMessageBox::NoIcon, ToQt(caption), ToQt(text), QMessageBox::Ok, nullptr);
  // Otherwise Qt would guess, and render markup-like text as rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace replivo::ui
