/*
 * Holds a top-level window at a fixed outer size by working out the widget's size from the frame
 * the window system reports. Changes to the size or the bar, and showing the window, all end in
 * Fit.
 */
#include "platform/ui/qt/form_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace replivo::ui::qt {

FormWindow::FormWindow() : QWidget(nullptr) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void FormWindow::SetOuterSize(QSize outer) {
  outer_ = outer;
  Fit();
}

QSize FormWindow::ClientSize() const {
  const int bar = bottom_bar_ ? bottom_bar_->height() : 0;
  return QSize(width(), height() - bar);
}

void FormWindow::SetBottomBar(QWidget* bar) {
  bottom_bar_ = bar;
  Fit();
}

QMargins FormWindow::FrameMargins() const {
  // Null until the native window has been created.
  const QWindow* window = windowHandle();
  return window != nullptr ? window->frameMargins() : QMargins();
}

// An outer 400 x 300 with margins of 4 and a caption of 30 leaves a client area of 392 x 266; a
// bar of 22 makes the widget 392 x 288.
void FormWindow::Fit() {
  const QMargins margins = FrameMargins();
  const bool changed = margins != fitted_margins_;
  fitted_margins_ = margins;
  const int client_width = std::max(0, outer_.width() - margins.left() - margins.right());
  const int client_height = std::max(0, outer_.height() - margins.top() - margins.bottom());
  const int bar = bottom_bar_ ? bottom_bar_->sizeHint().height() : 0;
  setFixedSize(client_width, client_height + bar);
  if (bottom_bar_) bottom_bar_->setGeometry(0, client_height, client_width, bar);
  // Comes last, with fitted_margins_ already stored, so an owner that calls SetOuterSize from here
  // does not set off the callback again.
  if (changed && on_frame_changed) on_frame_changed();
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (on_close_request && !on_close_request()) {
    event->ignore();
    return;
  }
  event->accept();
}

void FormWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Fit();
  // Some window systems report the frame only once the window is mapped.
  QTimer::singleShot(0, this, [this] { Fit(); });
}

}  // namespace replivo::ui::qt
