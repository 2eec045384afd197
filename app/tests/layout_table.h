// The main window's controls as the scheme places them: what every backend's
// window must show, whatever its toolkit. The Qt and the Win32 layout tests
// both check their live windows against this table.
#pragma once

#include <cstdint>

namespace replivo::testing {

inline constexpr std::uint32_t kButtonFace = 0xFF00000Fu;
inline constexpr std::uint32_t kWindowBackground = 0xFF000005u;
inline constexpr std::uint32_t kButtonShadow = 0xFF000010u;
inline constexpr std::uint32_t kCream = 0x00F0FBFFu;

struct LayoutRow {
  const char* name;
  // In the window's client area; a width of 0 means "as wide and as high as
  // its text in the scheme font" (the label that sizes itself).
  int left, top, width, height;
  // What the control shows: an edit box its caption, "|", its edit text.
  const char* text;
  // The colour setting of the control (an edit box's edit part).
  std::uint32_t colour;
  // A sunken edge on the control (an edit box's edit part).
  bool sunken;
};

inline constexpr LayoutRow kMainWindowLayout[] = {
    {"SourceEdit", 10, 5, 300, 34, "Источник:|", kWindowBackground, true},
    {"DestEdit", 10, 45, 300, 34, "Приёмник:|", kWindowBackground, true},
    {"TotalProgress", 10, 85, 300, 18, "", kButtonFace, false},
    {"FileProgress", 10, 110, 300, 18, "", kButtonFace, false},
    {"FileNamesLabel", 10, 135, 300, 30, "", kCream, false},
    {"ErrorCaption", 10, 175, 0, 0, "Error", kButtonFace, false},
    {"ErrorMemo", 10, 190, 300, 100, "", kWindowBackground, true},
    {"CancelButton", 10, 300, 70, 20, "Cancel", kButtonFace, false},
    {"CopyButton", 240, 300, 70, 20, "Copy", kButtonFace, false},
};

// The window's outer size before the status bar is added, and its caption.
inline constexpr int kMainWindowWidth = 329;
inline constexpr int kMainWindowHeight = 356;
inline constexpr const char* kMainWindowCaption = "Replivo v1.0 test";

}  // namespace replivo::testing
