// The from/to label of the current file: every text a pass sends it shows
// each of its two lines whole, on one line, in the label's own font.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/tests/from_to_label_tree.h"
#include "app/tests/scheme_fixture.h"
#include "platform/ui/control_channel.h"
#include "platform/ui/qt/text_conversion.h"
#include "platform/ui/text_measuring.h"

namespace replivo::testing {
namespace {

QImage Render(QLabel* label) {
  QImage image(label->size(), QImage::Format_ARGB32);
  label->render(&image);
  return image;
}

using FromToLabelThreading = SchemeTest;  // the pass runs on the worker

// The desktop's default font, smaller than the label's, for one test.
class SmallDefaultFont {
 public:
  SmallDefaultFont() : saved_(QApplication::font()) {
    QFont small(QStringLiteral("DejaVu Sans Condensed"));
    small.setPixelSize(8);
    QApplication::setFont(small);
    ui::MeasureTextsInFontOf(nullptr);  // what the host measured in before the window
  }
  ~SmallDefaultFont() {
    QApplication::setFont(saved_);
    ui::MeasureTextsInFontOf(nullptr);
  }

 private:
  const QFont saved_;
};

// The paths of the label tree are cut to fit, and every line then fits,
// though the desktop's default font is smaller than the label's.
TEST_F(FromToLabelThreading, EveryLineOfLongWideAndNarrowPathsFitsTheLabelOnOneLine) {
  const SmallDefaultFont small_default;
  const LabelTree tree = WriteLabelTree(folder_);
  WriteSettings("[path]\nsourse=" + tree.source + "\ndest=" + tree.dest + "\n");

  TClassMainForm_5A05D00& s = Build();
  TextRecorder recorder(s);
  StartMainForm();
  QTest::mouseClick(ButtonOf(*s.CopyButton), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return s.Worker->Running(); }));
  ASSERT_TRUE(WaitUntil([&] { return !s.Worker->Running() && !ui::ControlChannel::ChangesWaiting(); }));
  ASSERT_EQ(s.ErrorMemo->Text(), "");
  ASSERT_EQ(recorder.texts.size(), static_cast<std::size_t>(tree.files));

  QLabel* label = LabelOf(*s.FileNamesLabel);
  const int width = label->contentsRect().width();
  ASSERT_EQ(s.Updater->NameWidth, width) << "the paths are cut to the label's width";
  const QFontMetrics metrics(label->font());
  int cut = 0;
  for (const std::string& text : recorder.texts) {
    SCOPED_TRACE(text);
    const QString shown = ui::qt::PathToQt(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = shown.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("From - ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("To - ")));
    for (const QString& line : lines) {
      EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
      if (line.contains(QStringLiteral(".../"))) ++cut;
    }
    // Drawn with word wrap as without it: no line was broken.
    TData data = TData::String(text);
    s.FileNamesLabel->doText(data, 0);
    ASSERT_EQ(label->text(), shown);
    const QImage wrapped = Render(label);
    label->setWordWrap(false);
    const QImage unwrapped = Render(label);
    label->setWordWrap(true);
    EXPECT_TRUE(wrapped == unwrapped) << "the label broke a line";
  }
  EXPECT_GE(cut, tree.files) << "the paths were long enough to be cut";
}

}  // namespace
}  // namespace replivo::testing
