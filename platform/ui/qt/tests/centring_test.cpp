/*
 * Checks that CentredOrigin puts a window in the middle of a screen rectangle, and that
 * PrimaryScreenGeometry is the whole primary screen, not just the part that panels leave free.
 */
#include "platform/ui/centring.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace replivo::ui::qt {
namespace {

TEST(CentringTest, OriginIsHalfTheDifferenceTruncatedTowardZero) {
  struct Case {
    Rect screen;
    Size outer;
    Point origin;
  };
  // Half the difference is added to the screen's own origin: (1920 - 329) / 2 = 795 in the first
  // case, 1920 + (1280 - 329) / 2 = 1920 + 475 in the last.
  const Case cases[] = {
      {Rect{0, 0, 1920, 1080}, Size{329, 380}, Point{795, 350}},
      {Rect{0, 0, 1024, 768}, Size{329, 377}, Point{347, 195}},  // odd differences round down
      {Rect{0, 0, 300, 200}, Size{329, 380}, Point{-14, -90}},   // larger than the screen: -14.5 -> -14
      {Rect{0, 0, 329, 380}, Size{329, 380}, Point{0, 0}},
      {Rect{1920, 100, 1280, 1024}, Size{329, 380}, Point{1920 + 475, 100 + 322}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen.width << "x" << c.screen.height);
    const Point origin = CentredOrigin(c.screen, c.outer);
    EXPECT_EQ(origin.x, c.origin.x);
    EXPECT_EQ(origin.y, c.origin.y);
  }
}

TEST(CentringTest, UsesThePrimaryScreensFullGeometry) {
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  const Rect geometry = PrimaryScreenGeometry();
  EXPECT_EQ(QRect(geometry.x, geometry.y, geometry.width, geometry.height),
            QGuiApplication::primaryScreen()->geometry());
}

}  // namespace
}  // namespace replivo::ui::qt
