// The Qt backend's forms and controls (platform/ui/form.h, controls.h): each
// holds its Qt widget, a child of its form's FormWindow.
//
// The accessors at the end lead from an interface object to its widgets,
// for this backend's own code and for the window tests that look at the
// widgets themselves (platform/ui/qt/testing/native_widgets.h).
//
// Window thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/qt/form_window.h"

namespace replivo::ui::qt {

class QtForm final : public ui::Form {
 public:
  QtForm();
  ~QtForm() override;

  void SetCaption(const std::string& caption) override;
  void MoveTo(Point outer_top_left) override;
  void SetOuterSize(Size outer) override;
  Size OuterSize() const override;
  Size FrameSize() const override;
  Size ClientSize() const override;
  void Fit() override;
  void SetColour(std::uint32_t colour) override;
  void SetFont(const std::string& family, int points, std::uint32_t colour) override;
  void SetIcon(const Image& icon) override;
  void Show() override;
  bool IsVisible() const override;
  void SetBottomBar(StatusBar& bar) override;
  void ChainTabOrder(const std::vector<Control*>& ordered) override;
  void ClearFocus() override;

  FormWindow* Window() const { return window_; }

 private:
  QPointer<FormWindow> window_;
};

// What every control of this backend has: its outermost widget, which it
// deletes with itself unless the form's window took it along first.
class NativeControl {
 public:
  virtual ~NativeControl();

  NativeControl(const NativeControl&) = delete;
  NativeControl& operator=(const NativeControl&) = delete;

  QWidget* Widget() const { return widget_; }
  // The widget that takes the keyboard focus for the control; nullptr for a
  // control that never takes it.
  virtual QWidget* FocusWidget() const { return widget_; }

 protected:
  // `widget`, made a child of the form's window (best created as one), in
  // the scheme font, black, with no tooltip.
  NativeControl(ui::Form& form, QWidget* widget);

  QPointer<QWidget> widget_;
};

// The form's window, the widget of a control, and the widget that takes a
// control's focus (nullptr for none).
FormWindow* WindowOf(const ui::Form& form);
QWidget* WidgetOf(const ui::Control& control);
QWidget* FocusWidgetOf(const ui::Control& control);

}  // namespace replivo::ui::qt
