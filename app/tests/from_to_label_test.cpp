// The from/to label of the current file: every text a pass sends it shows
// each of its two lines whole, on one line, in the label's own font.
#include <mutex>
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

#include "app/tests/scheme_fixture.h"
#include "platform/ui/control_channel.h"
#include "platform/ui/qt/text_conversion.h"
#include "platform/ui/text_measuring.h"

namespace replivo::testing {
namespace {

// Keeps every from/to text of a pass, fired on the worker thread.
struct TextRecorder {
  std::mutex mutex;
  std::vector<std::string> texts;
  void doText(TData& data, std::uint16_t) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!ToText(data).empty()) texts.push_back(ToText(data));
  }
};

QImage Render(QLabel* label) {
  QImage image(label->size(), QImage::Format_ARGB32);
  label->render(&image);
  return image;
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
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

// Deep trees of wide letters (W, Ш, 漢) and narrow ones (i, l), mixed, with
// spaces where the label could break a line, into a destination of wide
// letters too: the paths are cut to fit, and every line then fits, though
// the desktop's default font is smaller than the label's.
TEST_F(FromToLabelThreading, EveryLineOfLongWideAndNarrowPathsFitsTheLabelOnOneLine) {
  const SmallDefaultFont small_default;
  const std::vector<std::string> pieces = {"W", "Ш", "漢", "i", "l", "Wi Шl 漢", "WWWWWWWWl "};
  int files = 0;
  for (const std::string& piece : pieces) {
    const int length = piece.size() > 4 ? 2 : 12;  // in pieces
    std::string path = "src";
    for (int depth = 0; depth < 4; ++depth) path += "/" + Repeated(piece, length) + std::to_string(depth);
    folder_.Write(path + "/" + Repeated(piece, length / 2) + ".txt", piece);
    folder_.Write(path + "/x.txt", piece);
    files += 2;
  }
  const std::string source = folder_.Path("src");
  folder_.MakeFolder("Приёмник ШШШШШШ");  // the run makes the destination's last folder only
  const std::string dest = folder_.Path("Приёмник ШШШШШШ/WWWWWWWWWWWW");
  WriteSettings("[path]\nsourse=" + source + "\ndest=" + dest + "\n");

  TClassMainForm_5A05D00& s = Build();
  TextRecorder recorder;
  s.Updater->onFileNames = EventLink::To<&TextRecorder::doText>(&recorder, 0);
  StartMainForm();
  QTest::mouseClick(ButtonOf(*s.CopyButton), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return s.Worker->Running(); }));
  ASSERT_TRUE(WaitUntil([&] { return !s.Worker->Running() && !ui::ControlChannel::ChangesWaiting(); }));
  ASSERT_EQ(s.ErrorMemo->Text(), "");
  ASSERT_EQ(recorder.texts.size(), static_cast<std::size_t>(files));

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
  EXPECT_GE(cut, files) << "the paths were long enough to be cut";
}

}  // namespace
}  // namespace replivo::testing
