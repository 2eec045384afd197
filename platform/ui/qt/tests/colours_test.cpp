/*
 * Checks how 32-bit colour values are told apart and decoded. A value with the top bit set picks a
 * role from the palette's Active group by its low bits, and the other values tested are plain RGB
 * with red in the lowest byte.
 */
#include "platform/ui/qt/colours.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace replivo::ui::qt {
namespace {

// A palette whose roles are all told apart, so a wrong role cannot pass.
QPalette DistinctPalette() {
  QPalette palette;
  int shade = 10;
  for (QPalette::ColorRole role :
       {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
        QPalette::ButtonText, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark,
        QPalette::Shadow, QPalette::Highlight, QPalette::HighlightedText}) {
    // Only the Active group is filled, the one the tests read back. Window becomes (10, 11, 12),
    // WindowText (20, 21, 22) and so on up to (130, 131, 132), so no channel passes 255.
    palette.setColor(QPalette::Active, role, QColor(shade, shade + 1, shade + 2));
    shade += 10;
  }
  return palette;
}

struct SystemCase {
  std::uint32_t value;
  QPalette::ColorRole role;
};

TEST(ColoursTest, SystemColoursOfTheSchemeMapToTheirPaletteRoles) {
  const QPalette palette = DistinctPalette();
  const SystemCase cases[] = {
      {0xFF00000Fu, QPalette::Button},  // COLOR_BTNFACE
      {0xFF000005u, QPalette::Base},    // COLOR_WINDOW
      {0xFF000010u, QPalette::Dark},    // COLOR_BTNSHADOW
      {0xFF000008u, QPalette::Text},    // COLOR_WINDOWTEXT
      {0xFF000012u, QPalette::ButtonText},
      {0x8000000Du, QPalette::Highlight},  // only the top bit marks a system colour
  };
  for (const SystemCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_TRUE(IsSystemColour(c.value));
    EXPECT_EQ(DecodeColour(c.value, palette), palette.color(QPalette::Active, c.role));
  }
}

TEST(ColoursTest, UnknownSystemIndexReadsAsTheWindowColour) {
  const QPalette palette = DistinctPalette();
  // Index 0xC8 stands for no role the decoder knows, and Window is what it falls back to.
  EXPECT_EQ(DecodeColour(0xFF0000C8u, palette), palette.color(QPalette::Active, QPalette::Window));
}

struct RgbCase {
  std::uint32_t value;
  QColor colour;
};

TEST(ColoursTest, OtherValuesAreRgbInBlueGreenRedOrder) {
  // Read from the lowest byte up: 0x00F0FBFF has red FF, green FB and blue F0.
  const RgbCase cases[] = {
      {0x00F0FBFFu, QColor(0xFF, 0xFB, 0xF0)},  // the cream of the from/to label
      {0x000000FFu, QColor(0xFF, 0x00, 0x00)},
      {0x0000FF00u, QColor(0x00, 0xFF, 0x00)},
      {0x00FF0000u, QColor(0x00, 0x00, 0xFF)},
      {0x00000000u, QColor(0x00, 0x00, 0x00)},
  };
  for (const RgbCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_FALSE(IsSystemColour(c.value));
    EXPECT_EQ(DecodeColour(c.value, DistinctPalette()), c.colour);
  }
  // QColor::name writes red first, so the bytes appear here in the reverse of their order in the
  // value.
  EXPECT_EQ(DecodeColour(0x00F0FBFFu).name(), QStringLiteral("#fffbf0"));
}

TEST(ColoursTest, WithoutAPaletteTheApplicationsIsUsed) {
  EXPECT_EQ(DecodeColour(0xFF00000Fu), QApplication::palette().color(QPalette::Active, QPalette::Button));
}

}  // namespace
}  // namespace replivo::ui::qt
