// The top-level widget of a form: a fixed frame with caption, system menu,
// minimise and close boxes, no maximise box, not resizable.
//
// Its size is given as the outer size, frame and caption included. The client
// area is what the frame leaves of it, with the frame as the window system
// reports it at the time (none before the window is first shown, and none on
// the offscreen platform, where the client area takes the whole outer size).
// It is fitted again when the window is shown, once the frame is known. A bar
// set along the bottom edge lies below the client area and makes the window
// taller by the bar's height.
//
// Window thread only.
#pragma once

#include <functional>

#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace replivo::ui::qt {

class FormWindow final : public QWidget {
 public:
  FormWindow();

  void SetOuterSize(QSize outer);
  // The outer size as set, before the bottom bar is added.
  QSize OuterSize() const { return outer_; }
  // The area above the bottom bar.
  QSize ClientSize() const;

  void SetBottomBar(QWidget* bar);

  // Asked on every close request; false refuses it silently.
  std::function<bool()> on_close_request;
  // Called when fitting found a frame of another size than before, so the
  // owner can place the window again with its new outer size.
  std::function<void()> on_frame_changed;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QMargins FrameMargins() const;
  void Fit();

  QSize outer_{0, 0};
  QMargins fitted_margins_;
  QPointer<QWidget> bottom_bar_;
};

}  // namespace replivo::ui::qt
