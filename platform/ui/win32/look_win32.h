// What the Win32 backend's windows share: colours by the scheme's values,
// fonts by the scheme's numbers, the colours a child window answers its
// parent with, and the subclassing through which each object sees its
// windows' messages.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/win32/windows_api.h"

namespace replivo::ui::win32 {

// The class of the backend's own windows (forms, the edit boxes' panels,
// the message-only windows of the window-thread calls): DefWindowProcW with
// no background brush and no icon; each object handles what it needs
// through a subclass. Registered on first use.
const wchar_t* PlainWindowClass();

// A colour value (platform/ui/colour.h) as a COLORREF: a system colour is
// GetSysColor of its index, anything else already is one.
COLORREF ColourRef(std::uint32_t value);

// A brush for a colour value: the system's own brush for a system colour
// (never deleted), a solid brush of ours otherwise.
class Brush {
 public:
  Brush() = default;
  explicit Brush(std::uint32_t value) { Set(value); }
  ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;

  void Set(std::uint32_t value);
  HBRUSH Handle() const { return handle_; }
  std::uint32_t Value() const { return value_; }

 private:
  void Release();
  HBRUSH handle_ = nullptr;
  bool owned_ = false;
  std::uint32_t value_ = 0;
};

// A font of the scheme's numbers (platform/ui/font.h): `family` with
// lfHeight = -FontPixelHeight(points, dpi of the primary screen), regular,
// DEFAULT_CHARSET. The system maps a family it does not have.
class Font {
 public:
  Font() = default;
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // `apply` hands the new font to the windows that show it, before the old
  // one is deleted.
  void Set(const std::string& family, int points, const std::function<void(HFONT)>& apply);
  HFONT Handle() const { return handle_; }

 private:
  HFONT handle_ = nullptr;
};

// The part of a control that one child window shows: the colours it
// answers its parent's WM_CTLCOLOR* with, and its WM_COMMAND notifications.
struct Part {
  Brush background{0xFF00000Fu};
  std::uint32_t text = 0x00000000u;
  std::function<void(WORD code)> on_command;
};

// Ties `part` to `window` (a window property), until the window goes.
void AttachPart(HWND window, Part* part);
Part* PartOf(HWND window);

// A parent's handling of its children's WM_CTLCOLOR* and WM_COMMAND
// messages through their parts; false when the message is none of those or
// the child has no part.
bool AnswerChild(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

// An object that sees the messages of windows it subclasses.
class MessageTarget {
 public:
  virtual ~MessageTarget() = default;

 protected:
  // Subclasses `window` for this object until the window goes.
  void Subclass(HWND window);
  // Handles a message; false passes it on to the window's own procedure.
  virtual bool OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) = 0;
  // `window` is being destroyed (WM_NCDESTROY): no message reaches the
  // object from it any more.
  virtual void OnGone(HWND) {}

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                    DWORD_PTR data);
};

// Adds or removes window style bits (GWL_STYLE) or extended style bits
// (GWL_EXSTYLE), and lets the frame follow.
void SetStyleBits(HWND window, int which, LONG_PTR bits, bool on);

// The outer size of a window rectangle.
SIZE WindowSize(HWND window);

}  // namespace replivo::ui::win32
