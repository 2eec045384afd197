/*
 * Holds the colours, fonts and message routing that the backend's windows share. A control's Part
 * is tied to its window as a property; when the parent receives a colour request or a command from
 * that child, AnswerChild() looks the part up and answers from it. Messages reach an object
 * through MessageTarget::Procedure, which offers each one to OnMessage() first and ends the link
 * at WM_NCDESTROY. Brush and Font own their GDI handles and replace them in place.
 */
#include "platform/ui/win32/look_win32.h"

#include <mutex>

#include "platform/ui/colour.h"
#include "platform/ui/font.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

constexpr const wchar_t* kPartProperty = L"Replivo.Part";

}  // namespace

const wchar_t* PlainWindowClass() {
  static std::once_flag registered;
  static constexpr const wchar_t* kName = L"ReplivoWindow";
  std::call_once(registered, [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_DBLCLKS;
    // Messages sent during window creation end here, since an object can subclass a window only
    // once it has the handle.
    window_class.lpfnWndProc = ::DefWindowProcW;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kName;
    ::RegisterClassExW(&window_class);
  });
  return kName;
}

COLORREF ColourRef(std::uint32_t value) {
  if (IsSystemColour(value)) return ::GetSysColor(SystemColourIndex(value));
  // The top byte is dropped because GDI reads it as a palette flag in a COLORREF.
  return static_cast<COLORREF>(value & 0x00FFFFFFu);
}

Brush::~Brush() { Release(); }

void Brush::Release() {
  // Brushes from GetSysColorBrush belong to the system and must not be deleted, which is what
  // `owned_` tells apart.
  if (owned_ && handle_ != nullptr) ::DeleteObject(handle_);
  handle_ = nullptr;
  owned_ = false;
}

void Brush::Set(std::uint32_t value) {
  Release();
  value_ = value;
  if (IsSystemColour(value)) {
    handle_ = ::GetSysColorBrush(SystemColourIndex(value));
  }
  // Reached by plain colours, and by a system colour for which no system brush came back.
  if (handle_ == nullptr) {
    handle_ = ::CreateSolidBrush(ColourRef(value));
    owned_ = true;
  }
}

Font::~Font() {
  if (handle_ != nullptr) ::DeleteObject(handle_);
}

void Font::Set(const std::string& family, int points, const std::function<void(HFONT)>& apply) {
  LOGFONTW font{};
  // A negative height asks for the character height; a positive one would mean the cell height,
  // which includes internal leading.
  font.lfHeight = -FontPixelHeight(points, PrimaryScreenDpi());
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  const std::wstring face = Wide(family);
  // Cuts the name to 31 characters; the zeroed structure supplies the terminator that copy() does
  // not write.
  face.copy(font.lfFaceName, LF_FACESIZE - 1);
  HFONT made = ::CreateFontIndirectW(&font);
  // On failure the old font stays in use and `apply` is not called.
  if (made == nullptr) return;
  HFONT old = handle_;
  handle_ = made;
  apply(made);
  if (old != nullptr) ::DeleteObject(old);
}

// The property is a bare pointer, so the part must stay alive and in place for as long as the
// window can be asked about it.
void AttachPart(HWND window, Part* part) { ::SetPropW(window, kPartProperty, part); }

Part* PartOf(HWND window) {
  return window != nullptr ? static_cast<Part*>(::GetPropW(window, kPartProperty)) : nullptr;
}

bool AnswerChild(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
      const Part* part = PartOf(reinterpret_cast<HWND>(lparam));
      if (part == nullptr) return false;
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, ColourRef(part->text));
      ::SetBkColor(dc, ColourRef(part->background.Value()));
      ::SetBkMode(dc, OPAQUE);
      // The brush stays the part's own; the system only paints the child's background with it.
      result = reinterpret_cast<LRESULT>(part->background.Handle());
      return true;
    }
    case WM_COMMAND: {
      // The IDOK and IDCANCEL commands that IsDialogMessage makes of Enter
      // and Esc come with no control window: they press nothing.
      Part* part = PartOf(reinterpret_cast<HWND>(lparam));
      if (lparam == 0 || part == nullptr) return false;
      // A part without a callback still counts as handled, so the parent sees no difference.
      if (part->on_command) part->on_command(HIWORD(wparam));
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

// The object's address is both the subclass id and the data: several objects can subclass one
// window without colliding, and Procedure gets its target back.
void MessageTarget::Subclass(HWND window) {
  ::SetWindowSubclass(window, &MessageTarget::Procedure, reinterpret_cast<UINT_PTR>(this),
                      reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK MessageTarget::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                          DWORD_PTR data) {
  auto* target = reinterpret_cast<MessageTarget*>(data);
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(window, &MessageTarget::Procedure, id);
    ::RemovePropW(window, kPartProperty);
    // Called after the subclass and the property are gone; `target` is not touched again
    // afterwards.
    target->OnGone(window);
    return ::DefSubclassProc(window, message, wparam, lparam);
  }
  LRESULT result = 0;
  if (target->OnMessage(window, message, wparam, lparam, result)) return result;
  return ::DefSubclassProc(window, message, wparam, lparam);
}

void SetStyleBits(HWND window, int which, LONG_PTR bits, bool on) {
  const LONG_PTR old_style = ::GetWindowLongPtrW(window, which);
  const LONG_PTR new_style = on ? (old_style | bits) : (old_style & ~bits);
  // Unchanged bits skip the frame recalculation and the repaint below, which are needed because
  // the system caches the frame and does not follow a bare style change.
  if (new_style == old_style) return;
  ::SetWindowLongPtrW(window, which, new_style);
  ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(window, nullptr, TRUE);
}

SIZE WindowSize(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  // Screen coordinates: left 100 and right 500 give a width of 400.
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace replivo::ui::win32
