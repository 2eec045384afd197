// What a ui::Image holds in the Win32 backend: an icon at the system's small
// and big icon sizes (the same icon when the picture has one size only).
#pragma once

#include "platform/ui/image.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui {

struct Image::Data {
  Data(HICON small_icon, HICON big_icon) : small(small_icon), big(big_icon) {}
  ~Data() {
    if (big != nullptr && big != small) ::DestroyIcon(big);
    if (small != nullptr) ::DestroyIcon(small);
  }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  HICON small;
  HICON big;
};

namespace win32 {

inline HICON SmallIconOf(const Image& image) { return image.IsNull() ? nullptr : image.data()->small; }
inline HICON BigIconOf(const Image& image) { return image.IsNull() ? nullptr : image.data()->big; }

// The icon set by Application::SetIcon, for forms without one of their own.
const Image& ApplicationIcon();

}  // namespace win32
}  // namespace replivo::ui
