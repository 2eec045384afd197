// THIControl: what every visual control element of a window has in common.
//
// A control is created as a child of a THIMainForm, which owns its native
// control's place in the window. The settings below are applied at once;
// Init is the element's initialisation step, called once after the
// settings, which makes the control part of its window (shown with it, in
// its tab order).
//
// Geometry is in fixed pixels in the window's client coordinates; no
// anchoring, no scaling for the screen's dots per inch. Colours are the
// scheme's 32-bit values (platform/ui/colour.h). The font is the control's
// own, never taken from the parent.
//
// The native control is the window layer's (platform/ui/controls.h); a kind
// reaches it through Control() and its own typed accessor.
//
// Threads: the settings, Init and the destructor run on the window thread.
// Inputs that the scheme fires from a worker thread go through the
// control's channel (platform/ui/control_channel.h): they return at once and
// take effect on the window thread in the order they were fired.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/control_channel.h"
#include "platform/ui/controls.h"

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
  void SetColor(std::uint32_t colour);
  // `family` at `points` with the pixel height the screen's dpi gives it
  // (platform/ui/font.h), in `colour`; the family falls back to the
  // system's sans font where it is not installed.
  void SetFont(const std::string& family, int points, std::uint32_t colour = 0x00000000u);
  // The 3-D look: on, a sunken client edge; off, no edge at all.
  void SetCtl3D(bool on);
  // Position in the window's Tab order; controls are ordered by it, ties by
  // creation. By default the order of creation.
  void SetTabOrder(int order);
  int TabOrder() const { return tab_order_; }
  // Hint text (tooltip); empty for none, which is the default.
  void SetHint(const std::string& text);

  // The initialisation step.
  virtual void Init();

  // The native control.
  ui::Control& Control() const { return *control_; }
  THIMainForm& Form() const { return form_; }

 protected:
  // `control`, a child of the form's window, becomes the element's native
  // control; the element destroys it when destroyed.
  THIControl(THIMainForm& form, std::unique_ptr<ui::Control> control);

  // Carries out `change` on the window thread (control_channel.h); skipped
  // when the native control is gone.
  void Run(ui::ControlChannel::Change change, ui::ControlChannel::Kind kind = ui::ControlChannel::Kind::kEvery);

 private:
  friend class THIMainForm;

  THIMainForm& form_;
  // Empty once the form is gone (a scheme must destroy its controls first;
  // this keeps a wrong order from writing into a destroyed form).
  std::weak_ptr<THIMainForm*> form_alive_;
  std::unique_ptr<ui::Control> control_;
  int tab_order_;
  ui::ControlChannel channel_;
};

}  // namespace replivo
