/*
 * Shows a modal box with an OK button and returns once it is closed.
 */
#include "platform/ui/message_box.h"

#include <QMessageBox>

#include "platform/ui/qt/text_conversion.h"

namespace replivo::ui {

void ShowInformationBox(std::string_view text, std::string_view caption) {
  QMessageBox box(QMessageBox::NoIcon, qt::ToQt(caption), qt::ToQt(text), QMessageBox::Ok, nullptr);
  // Keeps '<' from starting markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace replivo::ui
