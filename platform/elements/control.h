// THIControl: what every visual control element of a window has in common.
//
// A control is created as a child of a THIMainForm, which owns its widget's
// place in the window. The settings below are applied at once; Init is the
// element's initialisation step, called once after the settings, which
// makes the control part of its window (shown with it, in its tab order).
//
// Geometry is in fixed pixels in the window's client coordinates; no
// anchoring, no scaling for the screen's dots per inch. Colours are the
// scheme's 32-bit values (platform/ui/colours.h). The font is the control's
// own, never taken from the parent.
//
// Threads: the settings, Init and the destructor run on the window thread.
// Inputs that the scheme fires from a worker thread go through the
// control's channel (platform/ui/control_channel.h): they return at once and
// take effect on the window thread in the order they were fired.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "platform/ui/control_channel.h"

class QFont;

namespace replivo {

class THIMainForm;

class THIControl {
 public:
  virtual ~THIControl();

  THIControl(const THIControl&) = delete;
  THIControl& operator=(const THIControl&) = delete;

  // Settings.
  void SetBounds(int left, int top, int width, int height);
  // Background colour.
  virtual void SetColor(std::uint32_t colour);
  // `family` at `points` with the pixel height the screen's dpi gives it
  // (platform/ui/scheme_font.h), in `colour`; the family falls back to the
  // system's sans font where it is not installed.
  void SetFont(const std::string& family, int points, std::uint32_t colour = 0x00000000u);
  void SetFont(const QFont& font);  // in the colour set before, black by default
  // The 3-D look: on, a sunken client edge; off, no edge at all.
  virtual void SetCtl3D(bool on);
  // Position in the window's Tab order; controls are ordered by it, ties by
  // creation. By default the order of creation.
  void SetTabOrder(int order);
  int TabOrder() const { return tab_order_; }
  // Hint text (tooltip); empty for none, which is the default.
  void SetHint(const std::string& text);

  // The initialisation step.
  virtual void Init();

  // The control's outermost widget.
  QWidget* Widget() const { return widget_; }
  // The widget that takes the keyboard focus for the control; nullptr for a
  // control that never takes it.
  virtual QWidget* FocusWidget() const { return widget_; }
  THIMainForm& Form() const { return form_; }

 protected:
  // `widget`, made a child of the form's window (best created as one),
  // becomes the control's widget. The element deletes it when destroyed.
  THIControl(THIMainForm& form, QWidget* widget);

  // Carries out `change` on the window thread (control_channel.h); skipped
  // when the widget is gone.
  void Run(ui::ControlChannel::Change change, ui::ControlChannel::Kind kind = ui::ControlChannel::Kind::kEvery);
  // Gives the control's widgets `font` and text in `colour`.
  virtual void ApplyFont(const QFont& font, const QColor& colour);

 private:
  friend class THIMainForm;

  THIMainForm& form_;
  // Empty once the form is gone (a scheme must destroy its controls first;
  // this keeps a wrong order from writing into a destroyed form).
  std::weak_ptr<THIMainForm*> form_alive_;
  QPointer<QWidget> widget_;
  int tab_order_;
  QColor font_colour_{0, 0, 0};
  ui::ControlChannel channel_;
};

}  // namespace replivo
