#include "engine/file_stamp.h"

#ifndef _WIN32
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tests/fact_log.h"
#include "engine/update_core.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo {
namespace {

using fs::test::UtcTime;

fs::FileTime At(std::int64_t seconds, std::int32_t nanoseconds = 0) { return {seconds, nanoseconds}; }

struct StampCase {
  const char* what;
  int year, month, day, hour, minute, second;
  std::uint32_t stamp;  // 0xFFFFFFFF: -1
};

class StampOfUtcTimes : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampOfUtcTimes, PacksTheFatDateAndTime) {
  const StampCase& c = GetParam();
  const std::int64_t seconds = UtcTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
  EXPECT_EQ(static_cast<std::uint32_t>(StampOf(At(seconds))), c.stamp) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Times, StampOfUtcTimes,
    ::testing::Values(StampCase{"first slot of 1980", 1980, 1, 1, 0, 0, 0, 0x00210000},
                      StampCase{"second 1 shares slot 0", 1980, 1, 1, 0, 0, 1, 0x00210000},
                      StampCase{"second 2 is the next slot", 1980, 1, 1, 0, 0, 2, 0x00210001},
                      StampCase{"leap day afternoon", 2024, 2, 29, 13, 45, 58, 0x585D6DBD},
                      StampCase{"last slot of 2107", 2107, 12, 31, 23, 59, 59, 0xFF9FBF7D},
                      StampCase{"before 1980", 1979, 12, 31, 23, 59, 59, 0xFFFFFFFF},
                      StampCase{"long before 1980", 1901, 6, 1, 0, 0, 0, 0xFFFFFFFF},
                      StampCase{"after 2107", 2108, 1, 1, 0, 0, 0, 0xFFFFFFFF}));

TEST(StampOf, AgreesWithTheCLibraryCalendarOverEveryYearItHolds) {
  // Steps of a little over three days and two hours land on every month,
  // day of the week, leap day and hour of the years 1979 to 2108.
  for (std::int64_t seconds = UtcTime(1979, 12, 25); seconds < UtcTime(2108, 1, 10); seconds += 3 * 86400 + 7777) {
    const time_t t = static_cast<time_t>(seconds);
    tm utc{};
    ASSERT_NE(gmtime_r(&t, &utc), nullptr);
    const int year = utc.tm_year + 1900;
    const std::uint32_t expected =
        year < 1980 || year > 2107
            ? 0xFFFFFFFFu
            : (static_cast<std::uint32_t>(year - 1980) << 25) | (static_cast<std::uint32_t>(utc.tm_mon + 1) << 21) |
                  (static_cast<std::uint32_t>(utc.tm_mday) << 16) | (static_cast<std::uint32_t>(utc.tm_hour) << 11) |
                  (static_cast<std::uint32_t>(utc.tm_min) << 5) | static_cast<std::uint32_t>(utc.tm_sec / 2);
    ASSERT_EQ(static_cast<std::uint32_t>(StampOf(At(seconds))), expected) << "at " << seconds;
  }
  // Far outside any year a stamp holds, on either side.
  EXPECT_EQ(StampOf(At(INT64_MAX)), -1);
  EXPECT_EQ(StampOf(At(INT64_MIN)), -1);
  EXPECT_EQ(StampOf(At(-1)), -1);
}

TEST(StampOf, NanosecondsDoNotMatterAndMissingIsMinusOne) {
  const std::int64_t even = UtcTime(2020, 5, 5, 10, 0, 0);
  EXPECT_EQ(StampOf(At(even, 999999999)), StampOf(At(even + 1, 999999999)));
  EXPECT_NE(StampOf(At(even + 1, 999999999)), StampOf(At(even + 2)));
  EXPECT_EQ(StampOf(std::nullopt), -1);
}

TEST(StampDifference, WrapsAroundIn32Bits) {
  EXPECT_EQ(StampDifference(5, -1), 6);
  EXPECT_EQ(StampDifference(-1, 5), -6);
  EXPECT_EQ(StampDifference(-1, -1), 0);
  EXPECT_EQ(StampDifference(INT32_MIN, 1), INT32_MAX);
  EXPECT_EQ(StampDifference(INT32_MAX, -1), INT32_MIN);
  // A stamp of 2050 has the top bit set and still counts as newer than 2020.
  const std::int32_t y2050 = StampOf(At(UtcTime(2050, 1, 1)));
  const std::int32_t y2020 = StampOf(At(UtcTime(2020, 1, 1)));
  ASSERT_LT(y2050, 0);
  EXPECT_GT(StampDifference(y2050, y2020), 0);
  EXPECT_LT(StampDifference(y2020, y2050), 0);
}

TEST(FileStamp, ReadsTheDisk) {
  fs::test::TempFolder tree;
  const std::string file = tree / "f.txt";
  fs::test::WriteFile(file, "x");
  const std::int64_t when = UtcTime(2021, 3, 4, 5, 6, 8);
  fs::test::SetModificationTime(file, when);
  EXPECT_EQ(FileStamp(fs::Default(), file), StampOf(At(when)));
  EXPECT_EQ(FileStamp(fs::Default(), tree / "missing"), -1);
  fs::test::MakeFolders(tree / "folder");
  fs::test::SetModificationTime(tree / "folder", when);
  EXPECT_EQ(FileStamp(fs::Default(), tree / "folder"), -1) << "a folder has no stamp";
#ifndef _WIN32  // links on Windows need a privilege tests do not have
  fs::test::MakeLink(file, tree / "link");
  EXPECT_EQ(FileStamp(fs::Default(), tree / "link"), StampOf(At(when))) << "a link gives its target's stamp";
#endif
}

#ifndef _WIN32  // the C library's TZ rules; the stamp itself uses none

// Sets the process's time zone for the object's life.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    had_ = std::getenv("TZ") != nullptr;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (had_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

int LocalHour(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  ::localtime_r(&t, &local);
  return local.tm_hour * 100 + local.tm_min;
}

// When New York's clocks went back on 5 November 2023, 01:00 to 02:00 came
// twice. A backup at 01:50 (summer time) and an edit twenty minutes later,
// at 01:10 (winter time): the edit is newer, though the clock shows an
// earlier time.
TEST(StampInTheRepeatedHour, AnEditAfterTheBackupIsNewer) {
  if (::access("/usr/share/zoneinfo/America/New_York", R_OK) != 0) {
    GTEST_SKIP() << "no time zone data for America/New_York (Debian package tzdata)";
  }
  TimeZone zone("America/New_York");
  const std::int64_t backup = UtcTime(2023, 11, 5, 5, 50);  // 01:50 EDT
  const std::int64_t edit = UtcTime(2023, 11, 5, 6, 10);    // 01:10 EST
  ASSERT_EQ(LocalHour(backup), 150) << "the zone is not in effect";
  ASSERT_EQ(LocalHour(edit), 110);
  EXPECT_GT(StampDifference(StampOf(At(edit)), StampOf(At(backup))), 0);
  EXPECT_LT(StampDifference(StampOf(At(backup)), StampOf(At(edit))), 0);

  // And through a run: the edited file is copied over its backup.
  fs::test::TempFolder tree;
  fs::test::WriteFile(tree / "src/report.txt", "edited");
  fs::test::WriteFile(tree / "dest/report.txt", "backup");
  fs::test::SetModificationTime(tree / "src/report.txt", edit);
  fs::test::SetModificationTime(tree / "dest/report.txt", backup);
  test::FactLog log;
  UpdateCore core(tree / "src", tree / "dest");
  core.Run(log);
  EXPECT_EQ(log.Lines("update"), (std::vector<std::string>{"update report.txt copied 6"}));
  EXPECT_EQ(fs::test::ContentOf(tree / "dest/report.txt"), "edited");
}

#endif

}  // namespace
}  // namespace replivo
