/*
 * Checks the font of the controls in three steps: the pixel height worked out from the dpi, the
 * family and style of the finished QFont, and what ApplyFont leaves on a real label. The widgets
 * need a running QApplication, which the test main creates before any test runs.
 */
#include "platform/ui/qt/scheme_font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>

namespace replivo::ui::qt {
namespace {

TEST(SchemeFontTest, PixelHeightFollowsTheDpiWithTruncation) {
  struct Case {
    int dpi;
    int pixels;
  };
  // At 120 dpi (8 * 120 + 36) / 72 is 13.83 and gives 13; at 72 dpi 8.5 gives 8. Rounding the
  // quotient to nearest would fail both rows.
  const Case cases[] = {{96, 11}, {120, 13}, {144, 16}, {72, 8}, {192, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(FontPixelHeight(8, c.dpi), c.pixels);
    EXPECT_EQ(SchemeFont(c.dpi).pixelSize(), c.pixels);
  }
}

TEST(SchemeFontTest, IsARegularSansFontOfTheWantedFamilyOrTheSystemsSans) {
  const QFont font = SchemeFont(96);
  const QString expected = QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
                               ? QStringLiteral("MS Sans Serif")
                               : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  EXPECT_EQ(font.family(), expected);
  EXPECT_EQ(font.pointSize(), -1) << "the height is set in pixels, not points";
  EXPECT_EQ(font.weight(), QFont::Normal);
  EXPECT_FALSE(font.italic());
  EXPECT_FALSE(font.underline());
  EXPECT_FALSE(font.strikeOut());
  // The font really drawn has that height too.
  EXPECT_EQ(QFontInfo(font).pixelSize(), 11);
}

TEST(SchemeFontTest, AppliedFontIsTheControlsOwnWithBlackText) {
  QWidget parent;
  QFont big = parent.font();
  // 30 pixels is far from the expected 11, so a label that took its parent's font would be
  // noticed.
  big.setPixelSize(30);
  parent.setFont(big);
  QLabel label(&parent);
  ApplyFont(&label, SchemeFont(96));
  EXPECT_EQ(label.font().pixelSize(), 11);
  EXPECT_EQ(label.palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(label.palette().color(QPalette::Inactive, QPalette::Text), QColor(Qt::black));
  // A later change of the parent's font does not reach the control.
  big.setPixelSize(40);
  parent.setFont(big);
  EXPECT_EQ(label.font().pixelSize(), 11);
}

}  // namespace
}  // namespace replivo::ui::qt
