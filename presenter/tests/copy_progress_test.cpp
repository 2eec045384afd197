// The per-copy progress relay: per cent of the current file, 100 then 0 at
// the end of each file, and the host's pending work between chunks.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "presenter/copy_percent.h"
#include "presenter/replivo.h"
#include "presenter/tests/event_log.h"
#include "presenter/tests/fake_host.h"
#include "engine/tests/scripted_disk.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo {
namespace {

using fs::test::TempFolder;
using fs::test::WriteFile;

// One progress report and the whole per cent it must give, with copied no greater than total.
struct PercentCase {
  std::int64_t total, copied;
  std::int32_t percent;
};

class CopyPercentRounding : public ::testing::TestWithParam<PercentCase> {};

// A tie goes to the even neighbour: 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives
// 38.
TEST_P(CopyPercentRounding, RoundsHalvesToEven) {
  EXPECT_EQ(CopyPercent(GetParam().total, GetParam().copied), GetParam().percent)
      << GetParam().copied << " of " << GetParam().total;
}

// The case near 1 << 62 rules out forming copied * 100 in 64 bits, which would overflow. 255 of
// 256 is 99.6 and gives 100 before the copy is complete, which the relay cases below build on.
INSTANTIATE_TEST_SUITE_P(Fractions, CopyPercentRounding,
                         ::testing::Values(PercentCase{3, 1, 33}, PercentCase{3, 2, 67}, PercentCase{8, 1, 12},
                                           PercentCase{8, 3, 38}, PercentCase{8, 5, 62}, PercentCase{8, 7, 88},
                                           PercentCase{256, 255, 100}, PercentCase{200, 1, 0},
                                           PercentCase{200, 3, 2}, PercentCase{2, 1, 50}, PercentCase{1, 1, 100},
                                           PercentCase{1000, 5, 0}, PercentCase{1000, 15, 2},
                                           PercentCase{std::int64_t{1} << 62, (std::int64_t{1} << 62) - 1, 100},
                                           PercentCase{std::int64_t{1} << 40, std::int64_t{1} << 37, 12}));

// The events are the exact sequence expected, so a report that must stay silent shows up as a
// missing line.
struct RelayCase {
  const char* what;
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;  // (total, copied) of one copy
  std::vector<std::string> events;
};

class Relay : public ::testing::TestWithParam<RelayCase> {};

TEST_P(Relay, TurnsReportsIntoPerCentsAndRunsPendingWorkOnEveryCall) {
  for (const bool application : {true, false}) {
    // A fresh tree for each round: with the file already in the destination from the first round,
    // the second would have nothing to copy and no reports to relay.
    TempFolder tree;
    WriteFile(tree / "src/f", "x");
    test::ScriptedProgressDisk disk;
    disk.reports = GetParam().reports;
    test::FakeHost host;
    host.application = application;
    TReplivo engine(tree / "src", tree / "dest", disk, host);
    test::EventLog log;
    log.Bind(engine);
    engine.Run();
    EXPECT_EQ(log.Lines("file-progress"), GetParam().events) << "application " << application;
    // Counts reports, not events: a report that fires nothing, such as 0 of 10, still lets the
    // host process its pending work, but only when the host has an application.
    EXPECT_EQ(host.processed.load(), application ? static_cast<int>(GetParam().reports.size()) : 0);
  }
}

// The closing 0 follows any per cent that rounds to 100, not the last byte. So 255 of 256 already
// gives 100 and 0, and 256 of 256 gives the pair again.
INSTANTIATE_TEST_SUITE_P(
    Copies, Relay,
    ::testing::Values(
        RelayCase{"single_chunk", {{10, 10}}, {"file-progress 100", "file-progress 0"}},
        RelayCase{"many_chunks",
                  {{8, 1}, {8, 3}, {8, 8}},
                  {"file-progress 12", "file-progress 38", "file-progress 100", "file-progress 0"}},
        // 100 and 0 come while the last byte is still outstanding.
        RelayCase{"last_byte_outstanding",
                  {{256, 128}, {256, 255}, {256, 256}},
                  {"file-progress 50", "file-progress 100", "file-progress 0", "file-progress 100",
                   "file-progress 0"}},
        RelayCase{"empty_file", {{0, 0}}, {}},
        RelayCase{"before_any_byte", {{10, 0}, {10, 5}}, {"file-progress 50"}},
        RelayCase{"negative_values", {{-1, 5}, {5, -1}}, {}}),
    [](const auto& info) { return std::string(info.param.what); });

// Pending work must not depend on a bound OnCopyProgress, or a window that shows no per cents
// would stall during a copy.
TEST(Relay, UnboundEventStillRunsPendingWork) {
  TempFolder tree;
  WriteFile(tree / "src/f", "x");
  test::ScriptedProgressDisk disk;
  disk.reports = {{4, 1}, {4, 4}};
  test::FakeHost host;
  host.application = true;
  TReplivo engine(tree / "src", tree / "dest", disk, host);
  engine.Run();
  EXPECT_EQ(host.processed.load(), 2);
}

// What a real copy reports, file by file.
std::vector<int> RealCopyPercents(std::size_t size) {
  TempFolder tree;
  WriteFile(tree / "src/f", fs::test::Pattern(size));
  TReplivo engine(tree / "src", tree / "dest");
  std::vector<int> percents;
  engine.OnCopyProgress.Bind([&](std::int32_t p) { percents.push_back(p); });
  engine.Run();
  EXPECT_EQ(fs::test::ContentOf(tree / "dest/f"), fs::test::Pattern(size));
  return percents;
}

TEST(Relay, RealCopiesEndWithHundredThenZero) {
  EXPECT_EQ(RealCopyPercents(1000), (std::vector<int>{100, 0})) << "one chunk";
  EXPECT_TRUE(RealCopyPercents(0).empty()) << "an empty file reports nothing";

  const std::vector<int> many = RealCopyPercents(20u << 20);
  // Stops the test here on a shorter list, since the iterator arithmetic below needs two elements
  // and the loop needs one more to check anything.
  ASSERT_GE(many.size(), 3u) << "a file of several chunks";
  EXPECT_EQ(std::vector<int>(many.end() - 2, many.end()), (std::vector<int>{100, 0}));
  // Leaves out the closing 100 and 0; adding to i avoids the wrap that subtracting from an
  // unsigned size could cause.
  for (std::size_t i = 0; i + 2 < many.size(); ++i) {
    EXPECT_GT(many[i], 0);
    // Holds only while the report before the last leaves more than half a per cent, about 105,000
    // of the 20 MiB, uncopied; with less left it would round to 100 early.
    EXPECT_LT(many[i], 100);
    if (i > 0) {
      EXPECT_LE(many[i - 1], many[i]) << "never falls";
    }
  }
}

}  // namespace
}  // namespace replivo
