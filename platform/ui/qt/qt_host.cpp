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
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::make_unique<FontTextMeasurer>(font_description_, advances_);
}

void QtHost::MeasureIn(const QString& font_description) {
  // Measured outside the lock: a thread making a measurer meanwhile does not wait for it.
  std::shared_ptr<FontTextMeasurer::AdvanceTable> advances = FontTextMeasurer::MeasuredTable(font_description);
  const std::lock_guard<std::mutex> lock(mutex_);
  font_description_ = font_description;
  advances_ = std::move(advances);
}

}  // namespace replivo::ui::qt
