// THIMainForm: the program's window, and the owner of every visual control.
//
// Built hidden. The constructor registers the start action, which chains
// the controls' tab order, fires onStart and then shows the window (unless
// SetVisible(false)), placed by the placement step. A close
// request (close box, system menu, Alt+F4, close()) pulls ClosePermission
// each time: a non-zero value refuses it silently; otherwise onClose fires,
// the placement step runs with the closing flag and the message loop is told
// to end.
//
// Size: the outer size, frame and caption included; the client area is what
// the frame leaves (the whole size where the window system reports no frame,
// as on the offscreen platform). The status bar lies below the client area
// and makes the window taller by its own height. The frame is fixed:
// caption, system menu, minimise and close boxes, no maximise box, not
// resizable (platform/ui/form.h). The controls are children of Window(), placed in its client
// coordinates in fixed pixels; Tab runs through them in their tab order
// (creation order unless set) and wraps around.
//
// Threads: everything here runs on the window thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/links/data.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"

namespace replivo {

class THIControl;
class THIStatusBar;

class THIMainForm {
 public:
  // Called with closing = false when the form is initialised and each time
  // it is shown, with closing = true when a close is accepted.
  using Placement = void (*)(THIMainForm& form, bool closing);

  THIMainForm();
  ~THIMainForm();

  THIMainForm(const THIMainForm&) = delete;
  THIMainForm& operator=(const THIMainForm&) = delete;

  // Settings. The caption is the window's title only: as the application's
  // display name Qt would append it to every other window's title too (the
  // folder dialog's), and the taskbar shows the window's title anyway.
  void SetCaption(const std::string& caption);
  // Outer position and size; a placement step overrides the position.
  void SetBounds(int left, int top, int width, int height);
  void SetColor(std::uint32_t colour);  // background, a colour value (platform/ui/colour.h)
  // `family` at `points` (platform/ui/font.h) in `colour`.
  void SetFont(const std::string& family, int points, std::uint32_t colour = 0x00000000u);
  // Whether the start action shows the window; on unless set.
  void SetVisible(bool on) { visible_ = on; }
  void SetIcon(const ui::Image& icon);  // the window's and the application's
  void SetPlacement(Placement step);

  // The initialisation step: applies position and size and runs the
  // placement step with the opening flag. The window stays hidden.
  void Init();
  // Places the window (opening flag) and shows it. The start action's last act.
  void Show();

  // The ready-made placement step: on opening, centres the window's outer
  // size on the primary screen's full geometry; on closing, nothing.
  static void CentreOnScreen(THIMainForm& form, bool closing);

  // For THIStatusBar: lays `bar` along the bottom edge, below the client area.
  void AttachStatusBar(THIStatusBar& bar);

  // The close sequence, as a close request runs it; true when accepted.
  bool RequestClose();

  // The native window.
  ui::Form* Window() const { return window_.get(); }

  // The program's main window: the first form created that is still alive;
  // nullptr when there is none.
  static THIMainForm* Main();

  // Chains the focus of the controls in their tab order (ties by creation),
  // wrapping around; controls that take no focus are passed over. Run by
  // the start action before the window is shown; call again after changing
  // a tab order later.
  void ApplyTabOrder();
  // Takes the keyboard focus away from every control of the window.
  void ClearFocus();

  // Start event (output): fired once by the start action, before the window
  // is first shown.
  EventLink onStart;
  // Close event (output): fired when a close request is accepted.
  EventLink onClose;
  // Close permission (data input, read as integer): non-zero refuses a close.
  EventLink ClosePermission;

 private:
  friend class THIControl;
  void AddControl(THIControl* control);
  void RemoveControl(THIControl* control);
  void StartAction();

  std::unique_ptr<ui::Form> window_;
  Placement placement_ = nullptr;
  bool visible_ = true;
  std::vector<THIControl*> controls_;  // in creation order
  // Lets the registered start action find out that the form is gone.
  std::shared_ptr<THIMainForm*> self_;
};

}  // namespace replivo
