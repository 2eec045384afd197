#include "platform/ui/qt/font_text_measurer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QChar>
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include "platform/ui/qt/text_conversion.h"

namespace replivo::ui::qt {
namespace {

// The application's default font and two others of other sizes and styles.
std::vector<QString> FontDescriptions() {
  QFont bold = QApplication::font();
  bold.setPointSize(8);
  bold.setBold(true);
  QFont italic = QApplication::font();
  italic.setPointSize(14);
  italic.setItalic(true);
  return {QApplication::font().toString(), bold.toString(), italic.toString()};
}

// The whole-text measurement in the measurer's font.
int ShapedWidth(const QString& description, const std::string& text) {
  return QFontMetrics(FontTextMeasurer::MeasuringFont(description)).horizontalAdvance(PathToQt(text));
}

std::string Utf8(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

// Texts summed from the advance table: paths as the from/to text shows them,
// with pairs that kern and letters that ligate where a font shapes them.
const std::vector<std::string> kSummedTexts = {
    "",
    "a",
    " ",
    "/home/user/Documents/report.txt",
    "/.../Sub/file.txt",
    ".../file.txt",
    "...",
    "/tmp/src/d0012/f000123.dat",
    "0123456789",
    "My Documents/Annual Report 2024 (final).pdf",
    "/mnt/AVATAR/To Ted/WAVE.Ty/LTA-VA.yo",
    "office/file/waffle/ffi/ffl/fi.fl",
    "~!@#$%^&*()_+-=[]{};':\",.<>?\\|`",
    "Приёмник: папка/Документы/отчёт 2024.txt",
    "/home/anna/Рабочий стол/photo_01.JPG",
    "/.../Фото/Лето/IMG 0042.jpeg",
    "Ελληνικά/αρχείο.txt",
    "Café/naïve/Ærøskøbing/Straße/Łódź.txt",
    "C:\\Program Files\\Dir\\Sub\\file.txt",
};

// Texts that take the whole-text measurement.
const std::vector<std::string> kWholeTexts = {
    "e\xCC\x81t\xC3\xA9",                  // e + combining acute
    "\xD0\x98\xCC\x86",                    // И + combining breve
    "/data/\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A.txt",  // Arabic
    "/data/\xE6\x96\x87\xE4\xBB\xB6.txt",  // CJK
    "/data/\xF0\x9F\x98\x80.png",          // emoji, four bytes
    "a\tb",                                // tab
    "a\xC2\xA0" "b",                       // no-break space
    "soft\xC2\xAD" "hyphen",               // soft hyphen
    "a\xC2\x9C" "b",                       // a C1 control
    "bad\xFF" "byte",                      // not UTF-8
    "over\xC0\xAF" "long",                 // overlong "/"
    "cut\xD0",                             // truncated sequence
    "lone\x80" "tail",                     // continuation byte alone
};

TEST(FontTextMeasurerTest, SummedWidthsEqualTheWholeTextMeasurement) {
  for (const QString& description : FontDescriptions()) {
    FontTextMeasurer measurer(description);
    for (const std::string& text : kSummedTexts) {
      SCOPED_TRACE(description.toStdString() + ": " + text);
      const int shaped = ShapedWidth(description, text);
      const std::optional<int> summed = measurer.SummedWidth(text);
      ASSERT_TRUE(summed.has_value());
      EXPECT_EQ(*summed, shaped);
      EXPECT_EQ(measurer.Width(text), shaped);
    }
  }
}

TEST(FontTextMeasurerTest, OtherTextsAreMeasuredWhole) {
  for (const QString& description : FontDescriptions()) {
    FontTextMeasurer measurer(description);
    for (const std::string& text : kWholeTexts) {
      SCOPED_TRACE(description.toStdString() + ": " + text);
      EXPECT_FALSE(measurer.SummedWidth(text).has_value());
      EXPECT_EQ(measurer.Width(text), ShapedWidth(description, text));
    }
    // A character met in a text measured whole does not spoil later texts.
    EXPECT_EQ(measurer.Width("plain/after.txt"), ShapedWidth(description, "plain/after.txt"));
  }
}

// Random texts over every character the table takes, each with its
// neighbours in every order: the sums hold for any text, not just the table.
TEST(FontTextMeasurerTest, RandomTextsOfSummableCharactersAgree) {
  std::vector<std::string> characters;
  FontTextMeasurer sorter(QApplication::font().toString());
  for (char32_t c = 0x20; c < 0x800; ++c) {
    const std::string one = Utf8(c);
    if (sorter.SummedWidth(one)) characters.push_back(one);
  }
  // Printable ASCII, most of Latin-1 and Latin Extended, Greek and Cyrillic.
  ASSERT_GT(characters.size(), 700u);
  std::mt19937 random(20240601);
  for (const QString& description : FontDescriptions()) {
    FontTextMeasurer measurer(description);
    int differing = 0;
    std::string first_differing;
    for (int round = 0; round < 1500; ++round) {
      std::string text;
      const int length = 1 + static_cast<int>(random() % 48);
      for (int i = 0; i < length; ++i) text += characters[random() % characters.size()];
      if (measurer.Width(text) != ShapedWidth(description, text)) {
        if (differing++ == 0) first_differing = text;
      }
    }
    EXPECT_EQ(differing, 0) << description.toStdString() << ", first: " << first_differing;
  }
}

// Measurers on several threads share one table: what one of them measured
// and stored is what the others sum, and a character first met on a worker
// (Greek, Cyrillic, Latin with marks) is measured there and shared too.
TEST(FontTextMeasurerThreadingTest, MeasurersSharingATableOnThreadsGiveTheWholeTextWidths) {
  for (const QString& description : FontDescriptions()) {
    SCOPED_TRACE(description.toStdString());
    std::vector<int> expected;
    for (const std::string& text : kSummedTexts) expected.push_back(ShapedWidth(description, text));
    for (const std::string& text : kWholeTexts) expected.push_back(ShapedWidth(description, text));
    const std::shared_ptr<FontTextMeasurer::AdvanceTable> table = FontTextMeasurer::MeasuredTable(description);
    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        FontTextMeasurer measurer(description, table);
        for (int round = 0; round < 20; ++round) {
          std::size_t k = 0;
          // Each thread starts elsewhere in the list, so that they race for
          // the characters not measured yet.
          std::vector<std::string> texts = kSummedTexts;
          texts.insert(texts.end(), kWholeTexts.begin(), kWholeTexts.end());
          for (std::size_t n = 0; n < texts.size(); ++n) {
            k = (n + static_cast<std::size_t>(t) * 5) % texts.size();
            if (measurer.Width(texts[k]) != expected[k]) ++differing;
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(differing.load(), 0);
    FontTextMeasurer late(description, table);
    for (std::size_t k = 0; k < kSummedTexts.size(); ++k) {
      EXPECT_EQ(late.SummedWidth(kSummedTexts[k]), expected[k]) << kSummedTexts[k];
    }
  }
}

}  // namespace
}  // namespace replivo::ui::qt
