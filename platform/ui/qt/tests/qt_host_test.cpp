/*
 * Checks the Qt host that the running application installs: how it measures text and how it
 * processes pending events. Both are tried on the window thread and on plain worker threads, where
 * measuring must give the same widths and processing must leave the window thread's events alone.
 */
#include "platform/ui/qt/qt_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMetaObject>
#include <QObject>

#include "platform/host/host.h"

namespace replivo::ui::qt {
namespace {

const std::vector<std::string> kTexts = {"", "a", "/home/user/Documents/report.txt", "WWWWWW", "iiiiii",
                                         "Приёмник: папка", "C:\\Program Files\\Dir\\Sub\\file.txt"};

// Measures the texts in a fixed order, so that two results can be compared as whole vectors.
std::vector<int> Widths(host::TextMeasurer& measurer) {
  std::vector<int> widths;
  for (const std::string& text : kTexts) widths.push_back(measurer.Width(text));
  return widths;
}

TEST(QtHostTest, TheApplicationInstallsItForItsLife) {
  host::Host& host = host::Current();
  EXPECT_NE(dynamic_cast<QtHost*>(&host), nullptr);
  EXPECT_TRUE(host.ApplicationExists());
}

TEST(QtHostTest, MeasuresInTheApplicationsDefaultFont) {
  auto measurer = host::Current().CreateMeasurer();
  ASSERT_NE(measurer, nullptr);
  // Advances only: no kerning between the letters.
  QFont font = QApplication::font();
  // Without this, pairs such as "AV" in the second path could come out narrower than the sum of
  // their advances.
  font.setKerning(false);
  const QFontMetrics expected(font);
  EXPECT_EQ(measurer->Width(""), 0);
  EXPECT_EQ(measurer->Width("/home/user/Documents/report.txt"),
            expected.horizontalAdvance(QStringLiteral("/home/user/Documents/report.txt")));
  EXPECT_EQ(measurer->Width("/mnt/AVATAR/To Ted/WAVE.Ty"),
            expected.horizontalAdvance(QStringLiteral("/mnt/AVATAR/To Ted/WAVE.Ty")));
  EXPECT_GT(measurer->Width("WWWWWW"), measurer->Width("iiiiii"));
  // Not a count of bytes: the Cyrillic letters take two bytes each.
  EXPECT_EQ(measurer->Width("Приёмник"), expected.horizontalAdvance(QStringLiteral("Приёмник")));
}

TEST(QtHostTest, ProcessesTheWindowThreadsPendingEvents) {
  QObject context;
  bool ran = false;
  // A queued call does not run here but waits for the event loop, even though the object belongs
  // to this thread.
  QMetaObject::invokeMethod(&context, [&] { ran = true; }, Qt::QueuedConnection);
  host::Current().ProcessPendingMessages();
  EXPECT_TRUE(ran);
}

TEST(QtHostThreadingTest, OnAPlainWorkerThreadProcessingDoesNothing) {
  QObject context;
  std::atomic<bool> ran{false};
  QMetaObject::invokeMethod(&context, [&] { ran = true; }, Qt::QueuedConnection);
  std::thread worker([] { host::Current().ProcessPendingMessages(); });
  // The window thread runs no events while it joins, so a flag set by now could only be the
  // worker's doing.
  worker.join();
  EXPECT_FALSE(ran) << "the worker ran the window thread's events";
  // The event was left in the queue, not lost: the window thread still runs it.
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
}

TEST(QtHostThreadingTest, MeasuringOnWorkersGivesTheWindowThreadsWidths) {
  const std::vector<int> expected = Widths(*host::Current().CreateMeasurer());
  std::atomic<int> mismatches{0};
  auto measure = [&] {
    // Each worker creates a measurer of its own; only the expected widths and the mismatch counter
    // are shared.
    auto measurer = host::Current().CreateMeasurer();
    for (int round = 0; round < 200; ++round) {
      if (Widths(*measurer) != expected) ++mismatches;
    }
  };
  std::thread first(measure);
  std::thread second(measure);
  // The window thread keeps measuring and drawing text meanwhile.
  QFontMetrics metrics(QApplication::font());
  for (int round = 0; round < 200; ++round) metrics.horizontalAdvance(QStringLiteral("window thread text"));
  first.join();
  second.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace replivo::ui::qt
