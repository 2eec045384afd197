// A form: the top-level window of a scheme, with a fixed frame (caption,
// system menu, minimise and close boxes, no maximise box, not resizable).
//
// Its size is given as the outer size, frame and caption included. The client
// area is what the frame leaves of it, with the frame as the window system
// reports it at the time (none before the window is first shown, and none
// where the window system reports no frame, as on Qt's offscreen platform:
// there the client area takes the whole outer size). The form fits its
// client area again when it is shown, once the frame is known, and calls
// on_frame_changed when that found a frame of another size. A bar set along
// the bottom edge lies below the client area and makes the window taller by
// the bar's height.
//
// A form is built hidden and never takes the keyboard focus by Tab; its
// controls (controls.h) are its children, placed in its client coordinates
// in fixed pixels.
//
// Window thread only. Destroying the form destroys the native controls of
// every control still alive (their Exists() turns false).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace replivo::ui {

class Control;
class Image;
class StatusBar;

class Form {
 public:
  virtual ~Form() = default;

  // UTF-8.
  virtual void SetCaption(const std::string& caption) = 0;
  // The outer top-left corner on the screen.
  virtual void MoveTo(Point outer_top_left) = 0;
  virtual void SetOuterSize(Size outer) = 0;
  // The outer size as set, before the bottom bar is added.
  virtual Size OuterSize() const = 0;
  // The outer size as the window system has it now, bottom bar included.
  virtual Size FrameSize() const = 0;
  // The area above the bottom bar.
  virtual Size ClientSize() const = 0;
  // Fits the client area to the outer size and the frame as known now.
  virtual void Fit() = 0;
  // The background, a colour value (colour.h).
  virtual void SetColour(std::uint32_t colour) = 0;
  // `family` at `points` (font.h) in `colour`, a colour value.
  virtual void SetFont(const std::string& family, int points, std::uint32_t colour) = 0;
  virtual void SetIcon(const Image& icon) = 0;
  // Shows the window in its normal state (neither minimised nor maximised).
  virtual void Show() = 0;
  virtual bool IsVisible() const = 0;

  // Lays `bar` along the bottom edge, below the client area.
  virtual void SetBottomBar(StatusBar& bar) = 0;
  // Chains the keyboard focus through `ordered`, wrapping around from the
  // last to the first; controls that take no focus are passed over.
  virtual void ChainTabOrder(const std::vector<Control*>& ordered) = 0;
  // Takes the keyboard focus away from every control, so that none has it,
  // and none is handed it when the window becomes active again.
  virtual void ClearFocus() = 0;

  // Asked on every close request (close box, system menu, Alt+F4); false
  // refuses it silently.
  std::function<bool()> on_close_request;
  // Fitting found a frame of another size than before.
  std::function<void()> on_frame_changed;
};

std::unique_ptr<Form> MakeForm();

}  // namespace replivo::ui
