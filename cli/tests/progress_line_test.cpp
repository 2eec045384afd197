#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <string>

#include "presenter/shorten_path.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::cli {
namespace {

// The paths of the cases are written with '/' and run in the platform's
// spelling.
using fs::test::Native;

TEST(FormatBytesTest, PicksTheUnitThatReads) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.00 KiB"},
      {1536, "1.50 KiB"},
      {10 * 1024 - 1, "10.0 KiB"},  // 9.999 rounds up in its own unit
      {1024 * 1024 - 1, "1.00 MiB"},  // and 1023.999 in the next one
      {12'900'000, "12.3 MiB"},
      {std::uint64_t{1} << 30, "1.00 GiB"},
      {std::uint64_t{5} << 40, "5.00 TiB"},
      {~std::uint64_t{0}, "16.0 EiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatBytes(bytes), text) << bytes;
  EXPECT_EQ(FormatRate(3 << 20, 2.0), "1.50 MiB/s");
  EXPECT_EQ(FormatRate(1000, 0.0), "0 B/s");
}

TEST(FitPathTest, FoldersGiveWayFirstThenTheNameIsCutFromTheFront) {
  const std::string path = "/home/ann/Dir/Sub/file.txt";
  const std::pair<int, const char*> cases[] = {
      {100, "/home/ann/Dir/Sub/file.txt"},
      {26, "/home/ann/Dir/Sub/file.txt"},
      {25, "/.../ann/Dir/Sub/file.txt"},
      {21, "/.../Dir/Sub/file.txt"},
      {17, "/.../Sub/file.txt"},
      {13, "/.../file.txt"},
      {12, ".../file.txt"},
      {8, "file.txt"},
      {7, "....txt"},
      {3, "txt"},
      {0, ""},
  };
  for (const auto& [width, expected] : cases) EXPECT_EQ(FitPath(Native(path), width), Native(expected)) << width;
  // A UTF-8 name is cut between characters, never inside one.
  EXPECT_EQ(FitPath("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 5), "...\xc3\xa9\xc3\xa9");
}

// The path is shortened to the width of its escaped form, and cut at its own
// bytes: an escape is wider than the byte it stands for, and is never split.
TEST(FitPathTest, EscapesCountAtTheirWidthAndAreNeverCut) {
  const std::pair<int, const char*> cases[] = {
      {18, "/photos/a\\x1bb.jpg"},
      {17, "/.../a\\x1bb.jpg"},  // the raw path is 15 characters
      {15, "/.../a\\x1bb.jpg"},
      {14, ".../a\\x1bb.jpg"},
      {10, "a\\x1bb.jpg"},
      {9, "...b.jpg"},  // not "...bb.jpg", the end of the escape
      {7, "....jpg"},
  };
  for (const auto& [width, expected] : cases) {
    EXPECT_EQ(FitPath(Native("/photos/a\x1b" "b.jpg"), width), Native(expected)) << width;
  }
  // What is left of the width after "..." takes whole escapes only.
  EXPECT_EQ(FitPath("/d/\x1b\x1b\x1b", 9), "...\\x1b");
  EXPECT_EQ(FitPath("/d/\x1b\x1b\x1b", 8), "...\\x1b");
  EXPECT_EQ(FitPath("/d/\x1b\x1b\x1b", 6), "...");
  EXPECT_EQ(FitPath("x\xc2\x9by", 10), "x\\xc2\\x9by");
  EXPECT_EQ(FitPath("x\xc2\x9by", 9), "...y");
  EXPECT_EQ(FitPath("x\x9b\xc3\xa9", 3), "\xc3\xa9");
  if (fs::test::kWindows) {
    // An escape's backslash is no separator: the name stays whole.
    EXPECT_EQ(FitPath("C:\\dir\\a\x1b" "b.txt", 15), "...\\a\\x1bb.txt");
  }
}

ProgressState StateFor(std::string_view current) {
  ProgressState state;
  state.overall = 42;
  state.handled = 4213;
  state.total = 10000;
  state.bytes = 12'900'000;
  state.rate = 6'450'000;
  state.seconds_left = 42;
  state.current = current;
  state.file_percent = 67;
  return state;
}

TEST(ProgressLineTest, WholeFieldsGiveWayFromTheRightTheFileFirst) {
  const std::string path = "/photos/2023/img_0042.jpg";
  const std::pair<int, std::string> cases[] = {
      {200, " 42%  4213/10000 files  12.3 MiB  6.15 MiB/s  0:42 left  /photos/2023/img_0042.jpg   67%"},
      // Too narrow for the whole path: its folders give way, then the front
      // of its name, then the file goes.
      {81, " 42%  4213/10000 files  12.3 MiB  6.15 MiB/s  0:42 left  /.../img_0042.jpg   67%"},
      {80, " 42%  4213/10000 files  12.3 MiB  6.15 MiB/s  0:42 left  .../img_0042.jpg   67%"},
      {72, " 42%  4213/10000 files  12.3 MiB  6.15 MiB/s  0:42 left  ...2.jpg   67%"},
      {71, " 42%  4213/10000 files  12.3 MiB  6.15 MiB/s  0:42 left"},
      {56, " 42%  4213/10000 files  12.3 MiB  6.15 MiB/s  0:42 left"},
      {55, " 42%  4213/10000 files  12.3 MiB  6.15 MiB/s"},
      {45, " 42%  4213/10000 files  12.3 MiB  6.15 MiB/s"},
      {41, " 42%  4213/10000 files  12.3 MiB"},
      {40, " 42%  4213/10000 files  12.3 MiB"},
      {23, " 42%  4213/10000 files"},
      {22, " 42%"},
      {20, " 42%"},
      {5, " 42%"},
      {4, ""},
      {0, ""},
  };
  for (const auto& [columns, expected] : cases) {
    // The path follows "left  "; the '/' of "files" and "MiB/s" stay.
    std::string native = expected;
    if (const std::size_t at = native.find("left  "); at != std::string::npos) {
      native = native.substr(0, at) + Native(native.substr(at));
    }
    EXPECT_EQ(ProgressLine(StateFor(Native(path)), columns), native) << columns << " columns";
  }
  // Between files (the start, the end) there is no file to show; before the
  // estimate can be told there is no time left.
  ProgressState early = StateFor("");
  early.seconds_left.reset();
  EXPECT_EQ(ProgressLine(early, 200), " 42%  4213/10000 files  12.3 MiB  6.15 MiB/s");
}

TEST(ProgressLineTest, NeverWiderThanTheTerminalLessOneColumn) {
  const std::string long_path = "/srv/" + std::string(300, 'x') + "/deeper/still/" + std::string(120, 'n') + ".dat";
  const std::string utf8_path = "/m\xc3\xbcsik/" + std::string(60, 'a') + "/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e" +
                                std::string(50, 'b') + ".flac";
  const std::string hostile = "/tmp/\x1b[2J\x1b[H" + std::string(70, 'e') + "\n\r.txt";
  // C1 controls as UTF-8 and as single bytes, a surrogate, a cut sequence.
  const std::string hostile_c1 = "/tmp/\xc2\x9b" "2J\x9b" "2J/" + std::string(40, 'c') + "\xed\xa0\x80\x9b" +
                                 std::string(30, 'd') + "\xe2\x82\xc2\x9b.txt";
  for (const std::string& current : {std::string("/a"), long_path, utf8_path, hostile, hostile_c1}) {
    for (const int columns : {1, 10, 30, 45, 52, 60, 80, 132, 400}) {
      SCOPED_TRACE(::testing::Message() << columns << " columns, " << current.substr(0, 20));
      const std::string line = ProgressLine(StateFor(current), columns);
      EXPECT_LE(TextWidth(nullptr, line), std::max(columns - 1, 0)) << line;
      for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
      if (current == hostile_c1) {
        // Its only bytes above ASCII are escaped: the line is printable ASCII.
        for (const char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x7f) << line;
      }
      if (columns >= 80) {
        EXPECT_EQ(line.rfind(" 42%  4213/10000 files  12.3 MiB  6.15 MiB/s  0:42 left  ", 0), 0u) << line;
        EXPECT_TRUE(line.ends_with("   67%")) << line;
      }
    }
  }
  // The name, not the folders, survives a narrow line.
  const std::string line = ProgressLine(StateFor(long_path), 80);
  EXPECT_NE(line.find(std::string(8, 'n') + ".dat   67%"), std::string::npos) << line;
}

TEST(RateMeterTest, TellsTheRateOfTheLastFewSecondsOnly) {
  using std::chrono::milliseconds;
  RateMeter meter;
  const RateMeter::Clock::time_point start{};
  EXPECT_EQ(meter.Rate(), 0u);
  meter.Sample(start, 0);
  EXPECT_EQ(meter.Rate(), 0u) << "one sample is no rate";
  // 10 MB/s for ten seconds, then nothing moves for three.
  for (int tenth = 1; tenth <= 100; ++tenth) meter.Sample(start + milliseconds(100 * tenth), 1'000'000u * tenth);
  EXPECT_EQ(meter.Rate(), 10'000'000u);
  for (int tenth = 101; tenth <= 130; ++tenth) meter.Sample(start + milliseconds(100 * tenth), 100'000'000u);
  // The window holds 2 s of the copying and 3 s of the stall: 20 MB in 5 s,
  // where the average since the start would say 100 MB in 13 s.
  EXPECT_EQ(meter.Rate(), 4'000'000u);
  for (int tenth = 131; tenth <= 200; ++tenth) meter.Sample(start + milliseconds(100 * tenth), 100'000'000u);
  EXPECT_EQ(meter.Rate(), 0u);
}

TEST(SecondsLeftTest, OnlyOnceItCanBeTold) {
  EXPECT_EQ(SecondsLeft(2.9, 50, 100), std::nullopt) << "too early";
  EXPECT_EQ(SecondsLeft(10, 0, 100), std::nullopt) << "nothing done yet";
  EXPECT_EQ(SecondsLeft(10, 1, 0), std::nullopt);
  EXPECT_DOUBLE_EQ(*SecondsLeft(3, 25, 100), 9);
  // One file of one, a quarter of it copied.
  EXPECT_DOUBLE_EQ(*SecondsLeft(30, 0.25, 1), 90);
  EXPECT_DOUBLE_EQ(*SecondsLeft(30, 100, 100), 0);
}

TEST(FormatDurationTest, MinutesAndSecondsThenHours) {
  const std::pair<double, const char*> cases[] = {
      {0, "0:00"}, {0.2, "0:01"}, {59.5, "1:00"}, {754, "12:34"}, {3599, "59:59"}, {3723, "1:02:03"},
      {100 * 3600, "100:00:00"}, {-5, "0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

}  // namespace
}  // namespace replivo::cli
