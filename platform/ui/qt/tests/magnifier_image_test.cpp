/*
 * Renders the magnifier picture and checks by alpha values that a glass is drawn on a transparent
 * ground.
 */
#include "platform/ui/qt/magnifier_image.h"

#include <gtest/gtest.h>

#include <QImage>

namespace replivo::ui::qt {
namespace {

TEST(MagnifierImageTest, IsA16PixelGlassOnATransparentGround) {
  const QImage image = MagnifierImage().toImage();
  ASSERT_EQ(image.size(), QSize(16, 16));
  int opaque = 0;
  for (int y = 0; y < 16; ++y) {
    // Alpha runs from 0 to 255, so a pixel counts as drawn when it is more than about half opaque.
    for (int x = 0; x < 16; ++x) opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
  }
  EXPECT_GT(opaque, 30) << "nothing drawn";
  EXPECT_LT(opaque, 200) << "no transparent ground";
  EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0) << "the corner away from the handle is ground";
  EXPECT_GT(qAlpha(image.pixel(6, 6)), 128) << "the lens";
  EXPECT_GT(qAlpha(image.pixel(13, 13)), 128) << "the handle";
}

}  // namespace
}  // namespace replivo::ui::qt
