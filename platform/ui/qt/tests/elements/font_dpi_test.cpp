// The controls' font at the screen's dots per inch. This suite runs twice:
// at the offscreen screen's own 96 dpi and with the screen set to 144 dpi
// (REPLIVO_TEST_DPI tells the run which one to expect).
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLineEdit>

#include "platform/elements/edit_ex.h"
#include "platform/elements/label.h"
#include "platform/elements/tests/visual_support.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/ui/qt/scheme_font.h"

namespace replivo {
namespace {

int ExpectedDpi() {
  const int dpi = qEnvironmentVariableIntValue("REPLIVO_TEST_DPI");
  return dpi > 0 ? dpi : 96;
}

using FontDpiTest = testing::FormTest;

TEST_F(FontDpiTest, EightPointsGiveTheCharacterHeightOfTheScreensDpiAndPositionsStay) {
  const int dpi = ExpectedDpi();
  ASSERT_EQ(ui::PrimaryScreenDpi(), dpi);
  const int pixels = dpi == 144 ? 16 : dpi == 120 ? 13 : 11;
  ASSERT_EQ(dpi == 96 || dpi == 120 || dpi == 144, true) << "no expectation for " << dpi << " dpi";

  THILabel label(*form_);
  label.SetBounds(10, 135, 300, 30);
  label.SetFont("MS Sans Serif", 8, 0x00000000u);
  label.Init();
  THIEditEx edit(*form_);
  edit.SetBounds(10, 5, 300, 34);
  edit.SetFont("MS Sans Serif", 8, 0x00000000u);
  edit.Init();
  form_->SetFont("MS Sans Serif", 8, 0x00000000u);

  for (QWidget* widget : {static_cast<QWidget*>(WidgetOf(label)), static_cast<QWidget*>(EditOf(edit)),
                          static_cast<QWidget*>(WindowOf(*form_))}) {
    SCOPED_TRACE(widget->metaObject()->className());
    EXPECT_EQ(widget->font().pixelSize(), pixels);
    EXPECT_EQ(QFontInfo(widget->font()).pixelSize(), pixels);
  }
  // Fixed pixels: no scaling of the geometry for the dpi.
  EXPECT_EQ(WidgetOf(label)->geometry(), QRect(10, 135, 300, 30));
  EXPECT_EQ(WidgetOf(edit)->geometry(), QRect(10, 5, 300, 34));
  EXPECT_EQ(WindowOf(*form_)->size(), QSize(329, 356));
}

}  // namespace
}  // namespace replivo
