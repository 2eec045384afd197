#include "platform/ui/qt/colours.h"

#include <array>

#include <QApplication>

namespace replivo::ui::qt {
namespace {

// Indexed by the Win32 system colour index (COLOR_SCROLLBAR = 0 ...
// COLOR_MENUBAR = 30). Index 25 is unused by Win32.
constexpr std::array<QPalette::ColorRole, 31> kRoles = {
    QPalette::Button,           // 0 COLOR_SCROLLBAR
    QPalette::Window,           // 1 COLOR_BACKGROUND (desktop)
    QPalette::Highlight,        // 2 COLOR_ACTIVECAPTION
    QPalette::Mid,              // 3 COLOR_INACTIVECAPTION
    QPalette::Window,           // 4 COLOR_MENU
    QPalette::Base,             // 5 COLOR_WINDOW
    QPalette::Shadow,           // 6 COLOR_WINDOWFRAME
    QPalette::WindowText,       // 7 COLOR_MENUTEXT
    QPalette::Text,             // 8 COLOR_WINDOWTEXT
    QPalette::HighlightedText,  // 9 COLOR_CAPTIONTEXT
    QPalette::Button,           // 10 COLOR_ACTIVEBORDER
    QPalette::Button,           // 11 COLOR_INACTIVEBORDER
    QPalette::Mid,              // 12 COLOR_APPWORKSPACE
    QPalette::Highlight,        // 13 COLOR_HIGHLIGHT
    QPalette::HighlightedText,  // 14 COLOR_HIGHLIGHTTEXT
    QPalette::Button,           // 15 COLOR_BTNFACE
    QPalette::Dark,             // 16 COLOR_BTNSHADOW
    QPalette::PlaceholderText,  // 17 COLOR_GRAYTEXT
    QPalette::ButtonText,       // 18 COLOR_BTNTEXT
    QPalette::WindowText,       // 19 COLOR_INACTIVECAPTIONTEXT
    QPalette::Light,            // 20 COLOR_BTNHIGHLIGHT
    QPalette::Shadow,           // 21 COLOR_3DDKSHADOW
    QPalette::Midlight,         // 22 COLOR_3DLIGHT
    QPalette::ToolTipText,      // 23 COLOR_INFOTEXT
    QPalette::ToolTipBase,      // 24 COLOR_INFOBK
    QPalette::Window,           // 25 (unused)
    QPalette::Link,             // 26 COLOR_HOTLIGHT
    QPalette::Highlight,        // 27 COLOR_GRADIENTACTIVECAPTION
    QPalette::Mid,              // 28 COLOR_GRADIENTINACTIVECAPTION
    QPalette::Highlight,        // 29 COLOR_MENUHILIGHT
    QPalette::Window,           // 30 COLOR_MENUBAR
};

}  // namespace

QPalette::ColorRole SystemColourRole(int index) {
  if (index < 0 || index >= static_cast<int>(kRoles.size())) return QPalette::Window;
  return kRoles[static_cast<std::size_t>(index)];
}

QColor DecodeColour(std::uint32_t value, const QPalette& palette) {
  if (IsSystemColour(value)) {
    return palette.color(QPalette::Active, SystemColourRole(SystemColourIndex(value)));
  }
  return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                static_cast<int>((value >> 16) & 0xFFu));
}

QColor DecodeColour(std::uint32_t value) { return DecodeColour(value, QApplication::palette()); }

}  // namespace replivo::ui::qt
