/*
 * Checks the arithmetic that centres a window on a screen, and that the screen used is the primary
 * one with its full geometry.
 */
#include "platform/ui/centring.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace replivo::ui {
namespace {

TEST(CentringTest, OriginIsHalfTheDifferenceTruncatedTowardZero) {
  struct Case {
    QRect screen;
    QSize outer;
    QPoint origin;
  };
  // First row: (1920 - 329) / 2 is 795.5 and gives 795. The last row's screen does not start at
  // 0,0, so its own origin is added to the halves.
  const Case cases[] = {
      {QRect(0, 0, 1920, 1080), QSize(329, 380), QPoint(795, 350)},
      {QRect(0, 0, 1024, 768), QSize(329, 377), QPoint(347, 195)},  // odd differences round down
      {QRect(0, 0, 300, 200), QSize(329, 380), QPoint(-14, -90)},   // larger than the screen: -14.5 -> -14
      {QRect(0, 0, 329, 380), QSize(329, 380), QPoint(0, 0)},
      {QRect(1920, 100, 1280, 1024), QSize(329, 380), QPoint(1920 + 475, 100 + 322)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height());
    EXPECT_EQ(CentredOrigin(c.screen, c.outer), c.origin);
  }
}

TEST(CentringTest, UsesThePrimaryScreensFullGeometry) {
  // Asserted, since the next line dereferences the screen.
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  EXPECT_EQ(PrimaryScreenGeometry(), QGuiApplication::primaryScreen()->geometry());
}

}  // namespace
}  // namespace replivo::ui
