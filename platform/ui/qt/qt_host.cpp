#include "platform/ui/qt/qt_host.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/ui/qt/font_text_measurer.h"

namespace replivo::ui::qt {

QtHost::QtHost()
    : window_thread_(std::this_thread::get_id()),
      font_description_(QGuiApplication::font().toString()),
      advances_(FontTextMeasurer::MeasuredTable(font_description_)) {}

void QtHost::ProcessPendingMessages() {
  if (std::this_thread::get_id() != window_thread_ && QAbstractEventDispatcher::instance() == nullptr) {
    return;  // a plain worker thread: it has no messages of its own
  }
  QCoreApplication::processEvents();
}

std::unique_ptr<host::TextMeasurer> QtHost::CreateMeasurer() {
  return std::make_unique<FontTextMeasurer>(font_description_, advances_);
}

}  // namespace replivo::ui::qt
