// A failure of the destination as a whole (full, read-only, its device or
// share gone) ends the pass with two error lines, that file's and one of
// the files not tried; a failure of one file does not. On the in-memory
// file system with the platform's own codes, so that the table holds on
// every platform.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tests/scripted_disk.h"
#include "platform/fs/testing/memory_file_system.h"
#include "platform/fs/testing/platform_codes.h"
#include "platform/fs/testing/temp_folder.h"
#include "presenter/replivo.h"
#include "presenter/tests/event_log.h"

namespace replivo {
namespace {

using fs::test::MemoryFileSystem;
using fs::test::Native;

struct Outcome {
  std::vector<std::string> errors;
  PassTotals totals;
  std::vector<std::string> copied;
};

// Ten files, f00 .. f04 and z/f05 .. z/f09 (a folder of their own, which
// another worker may take), in walk order; the destination gives way at the
// copy of f04.
Outcome RunGivingWayAt(int code, bool gone, int threads, const std::vector<std::string>& source_failures = {}) {
  MemoryFileSystem memory;
  for (int i = 0; i < 10; ++i) memory.AddFile(Native((i < 5 ? "/src/f0" : "/src/z/f0") + std::to_string(i)), "data");
  test::GivingWayDisk disk(memory, Native("/dest"), source_failures.empty() ? "f04" : "", code, gone);
  disk.source_failures.insert(source_failures.begin(), source_failures.end());
  Outcome run;
  {
    TReplivo engine(Native("/src"), Native("/dest"), disk);
    engine.PassThreads = threads;
    test::EventLog log;
    log.Bind(engine);
    engine.Run();
    engine.OnError.Clear();
    for (const std::string& line : log.Lines("error")) run.errors.push_back(line.substr(6));
    run.totals = engine.Totals();
  }
  run.copied = memory.TreeOf(Native("/dest"));
  return run;
}

std::string Line(int code, const std::string& rest) { return "Error code number: " + std::to_string(code) + "  " + rest; }

TEST(DestinationWide, EachCodeEndsThePassWithTheFilesLineAndOneLineOfTheFilesNotTried) {
  struct Case {
    int code;
    bool gone;  // a device or share gone: its root cannot be looked at either
  };
  std::vector<Case> cases;
  for (const int code : fs::test::kWriteFailureCodes) cases.push_back({code, false});
  for (const int code : fs::test::kDeviceGoneCodes) cases.push_back({code, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_TRUE(fs::IsDestinationWide(c.code));
    const Outcome run = RunGivingWayAt(c.code, c.gone, 1);
    EXPECT_EQ(run.errors, (std::vector<std::string>{Line(c.code, Native("/src/f04")),
                                                    Line(c.code, "5 files not tried: " + fs::ErrorMessage(c.code))}));
    EXPECT_EQ(run.copied, (std::vector<std::string>{"f00", "f01", "f02", "f03"}));
    EXPECT_EQ(run.totals.ended_by, c.code);
    EXPECT_EQ(run.totals.not_tried, 5u);
    EXPECT_EQ(run.totals.errors(), 2u);
  }
}

// Refused by a destination that is still whole (no permission, a name it
// cannot hold), or a source that cannot be read with the code a device gone
// gives: one line for each such file, and the pass goes on.
TEST(DestinationWide, AFailureOfOneFileGoesOn) {
  std::vector<int> codes(std::begin(fs::test::kOneFileCodes), std::end(fs::test::kOneFileCodes));
  codes.insert(codes.end(), std::begin(fs::test::kDeviceGoneCodes), std::end(fs::test::kDeviceGoneCodes));
  for (const int code : codes) {
    SCOPED_TRACE(code);
    const Outcome run = RunGivingWayAt(code, false, 1, {"f02", "f07"});
    EXPECT_EQ(run.errors,
              (std::vector<std::string>{Line(code, Native("/src/f02")), Line(code, Native("/src/z/f07"))}));
    EXPECT_EQ(run.copied.size(), 8u);
    EXPECT_EQ(run.totals.ended_by, 0);
  }
  for (const int code : fs::test::kOneFileCodes) EXPECT_FALSE(fs::IsDestinationWide(code)) << code;
}

// On several threads the workers may have copied some of f05 .. f09 ahead of
// the failure: those stay, and the line counts only the rest.
TEST(DestinationWideThreading, TheFilesCopiedAheadStayAndAreLeftOutOfTheFilesNotTried) {
  const int full = fs::test::kWriteFailureCodes[0];
  for (int round = 0; round < 20; ++round) {
    const Outcome run = RunGivingWayAt(full, false, 8);
    ASSERT_GE(run.copied.size(), 4u);
    const std::size_t left = 5 - (run.copied.size() - 4);
    std::vector<std::string> expected = {Line(full, Native("/src/f04"))};
    // All of them copied ahead: none was left untried.
    if (left == 1) expected.push_back(Line(full, "1 file not tried: " + fs::ErrorMessage(full)));
    if (left > 1) {
      expected.push_back(Line(full, std::to_string(left) + " files not tried: " + fs::ErrorMessage(full)));
    }
    EXPECT_EQ(run.errors, expected);
    EXPECT_EQ(run.totals.copied, run.copied.size());
    EXPECT_EQ(run.totals.not_tried, left);
  }
}

}  // namespace
}  // namespace replivo
