#include "engine/file_stamp.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "engine/tests/test_tree.h"

namespace replivo {
namespace {

using test::LocalTime;

fs::FileTime At(std::int64_t seconds, std::int32_t nanoseconds = 0) { return {seconds, nanoseconds}; }

struct StampCase {
  const char* what;
  int year, month, day, hour, minute, second;
  std::uint32_t stamp;  // 0xFFFFFFFF: -1
};

class StampOfLocalTimes : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampOfLocalTimes, PacksTheFatDateAndTime) {
  const StampCase& c = GetParam();
  const std::int64_t seconds = LocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
  EXPECT_EQ(static_cast<std::uint32_t>(StampOf(At(seconds))), c.stamp) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Times, StampOfLocalTimes,
    ::testing::Values(StampCase{"first slot of 1980", 1980, 1, 1, 0, 0, 0, 0x00210000},
                      StampCase{"second 1 shares slot 0", 1980, 1, 1, 0, 0, 1, 0x00210000},
                      StampCase{"second 2 is the next slot", 1980, 1, 1, 0, 0, 2, 0x00210001},
                      StampCase{"leap day afternoon", 2024, 2, 29, 13, 45, 58, 0x585D6DBD},
                      StampCase{"last slot of 2107", 2107, 12, 31, 23, 59, 59, 0xFF9FBF7D},
                      StampCase{"before 1980", 1979, 12, 31, 23, 59, 59, 0xFFFFFFFF},
                      StampCase{"long before 1980", 1901, 6, 1, 0, 0, 0, 0xFFFFFFFF},
                      StampCase{"after 2107", 2108, 1, 1, 0, 0, 0, 0xFFFFFFFF}));

TEST(StampOf, NanosecondsDoNotMatterAndMissingIsMinusOne) {
  const std::int64_t even = LocalTime(2020, 5, 5, 10, 0, 0);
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
  const std::int32_t y2050 = StampOf(At(LocalTime(2050, 1, 1)));
  const std::int32_t y2020 = StampOf(At(LocalTime(2020, 1, 1)));
  ASSERT_LT(y2050, 0);
  EXPECT_GT(StampDifference(y2050, y2020), 0);
  EXPECT_LT(StampDifference(y2020, y2050), 0);
}

TEST(FileStamp, ReadsTheDisk) {
  test::TempTree tree;
  const std::string file = tree / "f.txt";
  test::WriteFile(file, "x");
  const std::int64_t when = LocalTime(2021, 3, 4, 5, 6, 8);
  test::SetMtime(file, when);
  EXPECT_EQ(FileStamp(fs::Default(), file), StampOf(At(when)));
  EXPECT_EQ(FileStamp(fs::Default(), tree / "missing"), -1);
  test::MakeFolders(tree / "folder");
  test::SetMtime(tree / "folder", when);
  EXPECT_EQ(FileStamp(fs::Default(), tree / "folder"), -1) << "a folder has no stamp";
  test::MakeLink(file, tree / "link");
  EXPECT_EQ(FileStamp(fs::Default(), tree / "link"), StampOf(At(when))) << "a link gives its target's stamp";
}

}  // namespace
}  // namespace replivo
