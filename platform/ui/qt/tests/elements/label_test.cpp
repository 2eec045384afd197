/*
 * Tests a label element on a form: how it stores and shows text, wraps and clips it, sizes itself
 * and takes text from another thread. The fixture builds the form first and then the label on it.
 * Tests feed values through Fire(), then check the stored text, the Qt widget behind the label or
 * the pixels of a grabbed image. One test also compares the host's text measurers with the font
 * the label draws in.
 */
#include "platform/elements/label.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>

#include "platform/elements/tests/visual_support.h"
#include "platform/host/host.h"
#include "platform/ui/text_measuring.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/ui/qt/testing/wait_for.h"

namespace replivo {
namespace {

using ui::qt::testing::WaitFor;

// Blue is in the high byte and red in the low one: 0x00F0FBFF is red FF, green FB, blue F0, the
// ground colour Rendered() compares with.
constexpr std::uint32_t kCream = 0x00F0FBFFu;

// The rows and columns of `image` that hold a pixel other than `ground`.
struct Ink {
  // Stays -1 when no pixel differs from the ground, since 0 would already mean ink in the first
  // column.
  int rightmost = -1;
  int bottom = -1;
};

Ink InkOf(const QImage& image, QRgb ground) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != ground) {
        ink.rightmost = std::max(ink.rightmost, x);
        ink.bottom = std::max(ink.bottom, y);
      }
    }
  }
  return ink;
}

class LabelTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    label_ = std::make_unique<THILabel>(*form_);
    label_->SetBounds(10, 135, 300, 30);
    label_->SetColor(kCream);
    label_->SetCtl3D(false);
    label_->Init();
  }
  void TearDown() override {
    // The label was built with a reference to the form, so it goes before FormTest::TearDown()
    // runs.
    label_.reset();
    FormTest::TearDown();
  }

  void Fire(TData value) { label_->doText(value, 0); }
  Ink Rendered() {
    // RGB32 pixels read back with full alpha, as QColor::rgb() gives it, so the exact comparison
    // in InkOf() works.
    const QImage image = WidgetOf(*label_)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return InkOf(image, QColor(0xFF, 0xFB, 0xF0).rgb());
  }

  std::unique_ptr<THILabel> label_;
};

TEST_F(LabelTest, TextInputReplacesTheTextAndEmptyClearsIt) {
  Fire(TData::String("From - /a\r\nTo - /b"));
  EXPECT_EQ(label_->Text(), "From - /a\r\nTo - /b");
  EXPECT_EQ(LabelOf(*label_)->text(), QStringLiteral("From - /a\nTo - /b"));
  Fire(TData::Integer(5));
  EXPECT_EQ(label_->Text(), "5");
  Fire(TData::String(""));
  EXPECT_EQ(label_->Text(), "");
  // Puts text back first, so that the empty value has something to clear.
  Fire(TData::String("x"));
  Fire(TData());
  EXPECT_EQ(label_->Text(), "");
  EXPECT_EQ(Rendered().rightmost, -1) << "an empty label draws only its ground";
}

TEST_F(LabelTest, AnAmpersandIsShownAsItself) {
  const QFontMetrics metrics(LabelOf(*label_)->font());
  Fire(TData::String("R&D"));
  // As a keyboard mnemonic the '&' would vanish and the text end where "RD" does.
  EXPECT_GT(Rendered().rightmost, metrics.horizontalAdvance(QStringLiteral("RD")) +
                                      metrics.horizontalAdvance(QLatin1Char('&')) / 2);
  EXPECT_EQ(label_->Text(), "R&D");
}

TEST_F(LabelTest, LongTextWrapsAtWordsAndIsCutOffAtTheBottomEdge) {
  const QFontMetrics metrics(LabelOf(*label_)->font());
  std::string text = "From - ";
  for (int i = 0; i < 12; ++i) text += "folder" + std::to_string(i) + " ";
  text += "\r\nTo - /destination/folder";
  Fire(TData::String(text));

  // Wrapped: it needs more than one line at 300 pixels, and more than the
  // label's 30 pixels in all.
  EXPECT_GT(LabelOf(*label_)->heightForWidth(300), 30);
  // The label keeps its size...
  EXPECT_EQ(WidgetOf(*label_)->geometry(), QRect(10, 135, 300, 30));
  // ...and draws on its second line, so the text did wrap inside it rather
  // than run off to the right in one line.
  const Ink ink = Rendered();
  // Rows count from 0, so row lineSpacing() is the first one below a line drawn at the top.
  EXPECT_GE(ink.bottom, metrics.lineSpacing());
  EXPECT_LT(ink.rightmost, 300);
}

// The label that shows measured texts: the host's measurers, on the window
// thread and on a worker, measure exactly what it draws, whatever the
// application's default font, and its line width leaves out its margins.
TEST_F(LabelTest, TheHostMeasuresInTheFontOfTheLabelThatShowsItsTexts) {
  label_->SetFont("MS Sans Serif", 8, 0x00000000u);
  QLabel* label = LabelOf(*label_);
  ui::MeasureTextsInFontOf(&label_->Label());
  EXPECT_FALSE(label->font().kerning()) << "drawn as measured: advance by advance";
  const QFontMetrics drawn(label->font());
  const std::string texts[] = {"From - /.../WWWWWW/ШШШШ.txt", "To - /iiiiii/llll/漢字.txt", "Wi Шl 漢", ""};
  auto measurer = host::Current().CreateMeasurer();
  std::vector<int> on_worker;
  // The worker makes its own measurer and alone fills on_worker; join() ends it before the loop
  // below reads the widths, so no lock is needed.
  std::thread([&] {
    auto own = host::Current().CreateMeasurer();
    for (const std::string& text : texts) on_worker.push_back(own->Width(text));
  }).join();
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(texts[i]);
    const int expected = drawn.horizontalAdvance(QString::fromStdString(texts[i]));
    EXPECT_EQ(measurer->Width(texts[i]), expected);
    EXPECT_EQ(on_worker[i], expected);
  }
  EXPECT_EQ(ui::LineWidth(label_->Label()), 300);
  // The margin counts on both sides: 300 - 2 * 3 = 294.
  label->setMargin(3);
  EXPECT_EQ(ui::LineWidth(label_->Label()), 294);

  // Null drops the tie to the label. Measuring still leaves out kerning, so the expected font has
  // it switched off as well.
  ui::MeasureTextsInFontOf(nullptr);
  QFont standard = QApplication::font();
  standard.setKerning(false);
  EXPECT_EQ(host::Current().CreateMeasurer()->Width("WWWWWW/ШШШШ"),
            QFontMetrics(standard).horizontalAdvance(QStringLiteral("WWWWWW/ШШШШ")))
      << "back to the application's default font";
}

TEST_F(LabelTest, AnAutoSizedLabelTakesTheSizeOfItsText) {
  THILabel caption(*form_);
  caption.SetBounds(10, 175, 26, 17);
  caption.SetCaption("Error");
  // The position (10, 175) is kept, while the 26 by 17 size gives way to the text's advance width
  // and the font's height.
  caption.SetAutoSize(true);
  caption.Init();
  const QFontMetrics metrics(LabelOf(caption)->font());
  EXPECT_EQ(WidgetOf(caption)->pos(), QPoint(10, 175));
  EXPECT_EQ(WidgetOf(caption)->width(), metrics.horizontalAdvance(QStringLiteral("Error")));
  EXPECT_EQ(WidgetOf(caption)->height(), metrics.height());
}

using LabelThreadingTest = LabelTest;

TEST_F(LabelThreadingTest, TextsFromAWorkerNeverWaitAndTheNewestIsShown) {
  std::promise<void> done;
  std::thread worker([&] {
    for (int i = 0; i < 5000; ++i) {
      TData text = TData::String("From - file " + std::to_string(i));
      label_->doText(text, 0);
    }
    done.set_value();
  });
  // The window thread blocks here without processing events, so a doText() that waited for it
  // could not let the worker finish in time.
  const bool finished = done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  worker.join();
  ASSERT_TRUE(finished) << "the worker waited for the window thread";
  ASSERT_TRUE(WaitFor([&] { return label_->Text() == "From - file 4999"; }));
  // Runs whatever is still queued, to show that no older text overwrites the newest.
  QCoreApplication::processEvents();
  EXPECT_EQ(label_->Text(), "From - file 4999");
}

}  // namespace
}  // namespace replivo
