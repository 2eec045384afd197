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

// Half the files reached, which copy 15 MB: about 30 MB in all, 12.6 MB of
// it copied, 17.4 MB left at 600 kB/s.
ProgressState StateFor(std::string_view current) {
  ProgressState state;
  state.handled = 5001;
  state.total = 10000;
  state.sized = 5000;
  state.bytes_sized = 15'000'000;
  state.source_sized = 15'000'000;
  state.bytes = 12'600'000;
  state.rate = 600'000;
  state.seconds = 10;
  state.current = current;
  state.file_percent = 67;
  return state;
}

TEST(ProgressLineTest, WholeFieldsGiveWayFromTheRightTheFileFirst) {
  const std::string path = "/photos/2023/img_0042.jpg";
  const std::string left = " 42%  12.0 MiB of ~28.6 MiB  5001/10000 files  585.9 KiB/s  0:29 left";
  const std::pair<int, std::string> cases[] = {
      {200, left + "  /photos/2023/img_0042.jpg   67%"},
      {103, left + "  /photos/2023/img_0042.jpg   67%"},
      // Too narrow for the whole path: its folders give way, then the front
      // of its name, then the file goes.
      {102, left + "  /.../2023/img_0042.jpg   67%"},
      {95, left + "  /.../img_0042.jpg   67%"},
      {94, left + "  .../img_0042.jpg   67%"},
      {86, left + "  ...2.jpg   67%"},
      {85, left},
      {70, left},
      {69, " 42%  12.0 MiB of ~28.6 MiB  5001/10000 files  585.9 KiB/s"},
      {59, " 42%  12.0 MiB of ~28.6 MiB  5001/10000 files  585.9 KiB/s"},
      {58, " 42%  12.0 MiB of ~28.6 MiB  5001/10000 files"},
      {46, " 42%  12.0 MiB of ~28.6 MiB  5001/10000 files"},
      {45, " 42%  12.0 MiB of ~28.6 MiB"},
      {28, " 42%  12.0 MiB of ~28.6 MiB"},
      {27, " 42%"},
      {5, " 42%"},
      {4, ""},
      {0, ""},
  };
  for (const auto& [columns, expected] : cases) {
    // The path follows "left  "; the '/' of "files" and "KiB/s" stay.
    std::string native = expected;
    if (const std::size_t at = native.find("left  "); at != std::string::npos) {
      native = native.substr(0, at) + Native(native.substr(at));
    }
    EXPECT_EQ(ProgressLine(StateFor(Native(path)), columns), native) << columns << " columns";
  }
  // Between files (the start, the end) there is no file to show; before the
  // estimate can be told there is no time left.
  ProgressState early = StateFor("");
  early.seconds = 2.9;
  EXPECT_EQ(ProgressLine(early, 200), " 42%  12.0 MiB of ~28.6 MiB  5001/10000 files  585.9 KiB/s");
}

// The line's figures at given facts, drawn wide and without a current file.
TEST(ProgressLineTest, PerCentAndTimeLeftGoByTheBytesTheRunCopies) {
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  constexpr std::uint64_t kPhotos = 5004 * 200 * kKiB;
  struct Case {
    const char* what;
    ProgressState state;
    const char* line;
  };
  const Case cases[] = {
      {"the start: nothing known", {.handled = 0, .total = 12}, "  0%  0 B  0/12 files  0 B/s"},
      {"the first file not sized yet: no total to tell", {.handled = 1, .total = 12, .seconds = 5},
       "  0%  0 B  1/12 files  0 B/s"},
      // 5,004 photos of 200 KiB, then four videos of 200 MiB. Without the
      // scan nothing tells the videos before the pass reaches them: then
      // the total grows by each and the per cent falls back, where by files
      // it would stand at 99% to the end.
      {"no scan: the photos done",
       {.handled = 5004, .total = 5008, .sized = 5004, .bytes_sized = kPhotos, .source_sized = kPhotos,
        .bytes = kPhotos, .rate = 150 * kMiB, .seconds = 6},
       " 99%  977.3 MiB of ~978.1 MiB  5004/5008 files  150.0 MiB/s  0:01 left"},
      {"no scan: the first video reached",
       {.handled = 5005, .total = 5008, .sized = 5005, .bytes_sized = kPhotos + 200 * kMiB,
        .source_sized = kPhotos + 200 * kMiB, .bytes = kPhotos + 20 * kMiB, .rate = 150 * kMiB, .seconds = 7},
       " 84%  997.3 MiB of ~1.15 GiB  5005/5008 files  150.0 MiB/s  0:02 left"},
      {"the last video reached: the total is exact",
       {.handled = 5008, .total = 5008, .sized = 5008, .bytes_sized = kPhotos + 800 * kMiB,
        .source_sized = kPhotos + 800 * kMiB, .bytes = kPhotos + 620 * kMiB, .rate = 150 * kMiB, .seconds = 11},
       " 89%  1.56 GiB of 1.74 GiB  5008/5008 files  150.0 MiB/s  0:02 left"},
      // With the scan ahead the videos count from the start.
      {"scanned: the photos done",
       {.handled = 5004, .total = 5008, .sized = 5004, .bytes_sized = kPhotos, .source_sized = kPhotos,
        .scanned = 5008, .bytes_scanned = kPhotos + 800 * kMiB, .bytes = kPhotos, .rate = 150 * kMiB, .seconds = 6},
       " 54%  977.3 MiB of ~1.74 GiB  5004/5008 files  150.0 MiB/s  0:06 left"},
      {"scanned, nothing reached yet: all of it to copy",
       {.handled = 1, .total = 5008, .scanned = 5008, .bytes_scanned = kPhotos + 800 * kMiB, .seconds = 1},
       "  0%  0 B of ~1.74 GiB  1/5008 files  0 B/s"},
      // A second run: of 10 GiB of source reached, 1 GiB was copied; the
      // scan has found 30 GiB, the rest at the same share.
      {"scanned, an update run",
       {.handled = 100, .total = 300, .sized = 100, .bytes_sized = kGiB, .source_sized = 10 * kGiB,
        .scanned = 300, .bytes_scanned = 30 * kGiB, .bytes = kGiB, .rate = 100 * kMiB, .seconds = 30},
       " 33%  1.00 GiB of ~3.00 GiB  100/300 files  100.0 MiB/s  0:21 left"},
      {"scanned part way: the files beyond at the scan's average",
       {.handled = 10, .total = 40, .sized = 10, .bytes_sized = 10 * kMiB, .source_sized = 10 * kMiB,
        .scanned = 20, .bytes_scanned = 30 * kMiB, .bytes = 10 * kMiB, .rate = 10 * kMiB, .seconds = 4},
       " 16%  10.0 MiB of ~60.0 MiB  10/40 files  10.0 MiB/s  0:05 left"},
      {"a scan the pass has passed counts no more",
       {.handled = 30, .total = 40, .sized = 30, .bytes_sized = 30 * kMiB, .source_sized = 30 * kMiB,
        .scanned = 20, .bytes_scanned = 100 * kMiB, .bytes = 30 * kMiB, .rate = 10 * kMiB, .seconds = 4},
       " 75%  30.0 MiB of ~40.0 MiB  30/40 files  10.0 MiB/s  0:01 left"},
      // A big file last: every file has started, a quarter of the bytes are
      // copied.
      {"a big file dominating",
       {.handled = 3, .total = 3, .sized = 3, .bytes_sized = 2 * kKiB + kGiB, .source_sized = 2 * kKiB + kGiB,
        .bytes = 2 * kKiB + kGiB / 4, .rate = 64 * kMiB, .seconds = 10},
       " 25%  256.0 MiB of 1.00 GiB  3/3 files  64.0 MiB/s  0:12 left"},
      {"no scan: a big file in the middle, the rest at the average",
       {.handled = 2, .total = 3, .sized = 2, .bytes_sized = kKiB + kGiB, .source_sized = kKiB + kGiB,
        .bytes = kKiB + kGiB / 4, .rate = 64 * kMiB, .seconds = 10},
       " 16%  256.0 MiB of ~1.50 GiB  2/3 files  64.0 MiB/s  0:21 left"},
      // Empty files add files and no bytes.
      {"empty files before one that is not",
       {.handled = 6, .total = 10, .sized = 6, .bytes_sized = 1000, .source_sized = 1000, .bytes = 500, .rate = 100,
        .seconds = 10},
       " 30%  500 B of ~1.63 KiB  6/10 files  100 B/s  0:12 left"},
      {"only empty files so far: by files", {.handled = 4, .total = 10, .sized = 4, .seconds = 8},
       " 40%  0 B  4/10 files  0 B/s  0:12 left"},
      {"nothing to copy at all", {.handled = 10, .total = 10, .sized = 10, .source_sized = 5000, .seconds = 8},
       "100%  0 B  10/10 files  0 B/s  0:00 left"},
      {"a stall: no rate, no time left",
       {.handled = 3, .total = 3, .sized = 3, .bytes_sized = 2 * kKiB + kGiB, .source_sized = 2 * kKiB + kGiB,
        .bytes = kGiB / 2, .seconds = 20},
       " 49%  512.0 MiB of 1.00 GiB  3/3 files  0 B/s"},
      {"the pass done",
       {.handled = 3, .total = 3, .sized = 3, .bytes_sized = kGiB + 2 * kKiB, .source_sized = kGiB + 2 * kKiB,
        .bytes = kGiB + 2 * kKiB, .rate = 100 * kMiB, .seconds = 12, .flushing = true},
       "100%  1.00 GiB of 1.00 GiB  3/3 files  100.0 MiB/s  writing to disk"},
      {"one file",
       {.handled = 1, .total = 1, .sized = 1, .bytes_sized = 4 * kMiB, .source_sized = 4 * kMiB, .bytes = kMiB,
        .rate = kMiB, .seconds = 4},
       " 25%  1.00 MiB of 4.00 MiB  1/1 file  1.00 MiB/s  0:03 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.state, 200), c.line) << c.what;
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
    for (const int columns : {1, 10, 30, 45, 52, 60, 80, 90, 132, 400}) {
      SCOPED_TRACE(::testing::Message() << columns << " columns, " << current.substr(0, 20));
      const std::string line = ProgressLine(StateFor(current), columns);
      EXPECT_LE(TextWidth(nullptr, line), std::max(columns - 1, 0)) << line;
      for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
      if (current == hostile_c1) {
        // Its only bytes above ASCII are escaped: the line is printable ASCII.
        for (const char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x7f) << line;
      }
      if (columns >= 90) {
        EXPECT_EQ(line.rfind(" 42%  12.0 MiB of ~28.6 MiB  5001/10000 files  585.9 KiB/s  0:29 left  ", 0), 0u) << line;
        EXPECT_TRUE(line.ends_with("   67%")) << line;
      }
    }
  }
  // The name, not the folders, survives a narrow line.
  const std::string line = ProgressLine(StateFor(long_path), 100);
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
