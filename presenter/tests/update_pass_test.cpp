// The update pass over real folders: what is copied, where it lands, and
// the events a user's display is fed with.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presenter/pass_texts.h"
#include "presenter/replivo.h"
#include "presenter/tests/event_log.h"
#include "presenter/tests/fake_host.h"
#include "engine/tests/scripted_disk.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo {
namespace {

using fs::test::ContentOf;
using fs::test::LocalTime;
using fs::test::TempFolder;
using fs::test::TreeOf;
using fs::test::WriteFile;
using test::EventLog;

// Pads the number to four digits, so alphabetical order is numeric order up to 9999: 7 gives
// "f0007", ahead of "f0010". The longest int still fits the 16 bytes.
std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%04d", i);
  return name;
}

// With no files there is no progress value and no from/to text during the pass. The "file-names "
// and "progress 0" lines belong to the end of every finished run and clear the display.
TEST(UpdatePass, EmptySourceFiresOnlyStartAndTheEndEvents) {
  TempFolder tree;
  fs::test::MakeFolders(tree / "src");
  TReplivo engine(tree / "src", tree / "dest");
  EventLog log;
  log.Bind(engine);
  engine.Run();
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"start", "end", "file-names ", "progress 0"}));
}

// Stop fires an "end" of its own before the pass begins. Run does not lift the stop: it still
// fires "start" and its closing events, which makes two "end" lines, but it copies nothing.
TEST(UpdatePass, AfterStopHandlesNoFile) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  TReplivo engine(tree / "src", tree / "dest");
  EventLog log;
  log.Bind(engine);
  engine.Stop();
  engine.Run();
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"end", "start", "end", "file-names ", "progress 0"}));
  EXPECT_TRUE(TreeOf(tree / "dest").empty());
}

TEST(UpdatePass, CopiesNewFilesCreatesFoldersAndLeavesDestinationOnlyFilesAlone) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "src/sub/deeper/b.txt", "b");
  fs::test::MakeFolders(tree / "src/empty");
  WriteFile(tree / "dest/mine.txt", "mine");
  WriteFile(tree / "dest/sub/mine-too.txt", "mine too");
  // The odd nanoseconds make the time comparison below sensitive to fractions: a copy that kept
  // only whole seconds would differ on a file system that stores finer times.
  fs::test::SetModificationTime(tree / "src/a.txt", LocalTime(2019, 1, 2, 3, 4, 5), 123456789);
  TReplivo engine(tree / "src", tree / "dest");
  EventLog log;
  log.Bind(engine);
  engine.Run();
  EXPECT_TRUE(log.Lines("error").empty());
  EXPECT_EQ(TreeOf(tree / "dest"),
            (std::vector<std::string>{"a.txt", "mine.txt", "sub/deeper/b.txt", "sub/mine-too.txt"}));
  EXPECT_EQ(ContentOf(tree / "dest/sub/deeper/b.txt"), "b");
  EXPECT_EQ(ContentOf(tree / "dest/mine.txt"), "mine");
  EXPECT_EQ(fs::test::MtimeNs(tree / "dest/a.txt"), fs::test::MtimeNs(tree / "src/a.txt"));
}

// ---- the newer-than decision ----------------------------------------------

struct Moment {
  std::int64_t seconds;
  // Defaults to zero so that a case can write {kBase} for an exact second.
  std::int32_t nanoseconds = 0;
};

struct DecisionCase {
  // Becomes the test's name suffix, so it may hold only letters, digits and underscores and must
  // be unique within the suite.
  const char* what;
  Moment source;
  std::optional<Moment> destination;  // none: no destination file
  bool copied;
};

// Slots start on even seconds, so kBase + 1 is still in kBase's slot and kBase + 2 opens the next
// one. The cases below depend on this.
const std::int64_t kBase = LocalTime(2020, 6, 15, 12, 0, 0);  // an even second
// A time before 1980 has no slot of its own: the cases treat it as older than any slot and as no
// newer than another time before 1980.
const std::int64_t k1975 = LocalTime(1975, 3, 1);

class NewerThan : public ::testing::TestWithParam<DecisionCase> {};

// "new" and "old" are both three bytes long. That keeps the size rule, tested further down, out of
// the decision, so that only the times can cause a copy.
TEST_P(NewerThan, CopiesOnlyWhenTheSourceIsInALaterTwoSecondSlot) {
  const DecisionCase& c = GetParam();
  TempFolder tree;
  WriteFile(tree / "src/f.txt", "new");
  fs::test::SetModificationTime(tree / "src/f.txt", c.source.seconds, c.source.nanoseconds);
  if (c.destination) {
    WriteFile(tree / "dest/f.txt", "old");
    fs::test::SetModificationTime(tree / "dest/f.txt", c.destination->seconds, c.destination->nanoseconds);
  }
  TReplivo engine(tree / "src", tree / "dest");
  EventLog log;
  log.Bind(engine);
  engine.Run();
  EXPECT_TRUE(log.Lines("error").empty());
  EXPECT_EQ(ContentOf(tree / "dest/f.txt"), c.copied ? "new" : "old");
  // The copy must take over the source's time. Otherwise its time would be that of the copying,
  // and a later comparison of the two files would not find them in the same slot.
  if (c.copied) {
    EXPECT_EQ(fs::test::MtimeNs(tree / "dest/f.txt"), fs::test::MtimeNs(tree / "src/f.txt"));
  }
}

// What counts is the slot, not the distance. A source at kBase + 1.999999999 is almost two seconds
// later than kBase but shares its slot, so it is not copied. A source at kBase + 2 is one second
// later than kBase + 1 but in the next slot, so it is. Two times before 1980 count as equal even
// when the source is 100 seconds later, and a destination beyond 2107 does not hold back a copy.
INSTANTIATE_TEST_SUITE_P(
    Stamps, NewerThan,
    ::testing::Values(
        DecisionCase{"no_destination_file", {kBase}, std::nullopt, true},
        DecisionCase{"equal", {kBase}, Moment{kBase}, false},
        DecisionCase{"destination_newer", {kBase}, Moment{kBase + 10}, false},
        DecisionCase{"source_one_slot_later", {kBase + 2}, Moment{kBase}, true},
        DecisionCase{"same_slot", {kBase + 1, 999999999}, Moment{kBase}, false},
        DecisionCase{"next_slot_one_second_later", {kBase + 2}, Moment{kBase + 1}, true},
        DecisionCase{"destination_before_1980", {kBase}, Moment{k1975}, true},
        DecisionCase{"first_slot_of_1980_over_before_1980", {LocalTime(1980, 1, 1, 0, 0, 0)}, Moment{k1975},
                     true},
        DecisionCase{"source_before_1980", {k1975}, Moment{kBase}, false},
        DecisionCase{"both_before_1980", {k1975}, Moment{k1975 - 100}, false},
        DecisionCase{"destination_after_2107", {kBase}, Moment{LocalTime(2110, 1, 1)}, true}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- torn copies ---------------------------------------------------------------

// A copy keeps its source's time, so a destination file in the source's
// two-second slot but of another size is a copy that a crash or a pulled
// drive cut short (its name and time written, its data not): it is copied
// again, as an update. A newer destination is never written over.
struct RepairCase {
  const char* what;
  Moment source;
  Moment destination;
  const char* destination_content;  // the source holds "source data" (11 bytes)
  // Also decides the expected events: one update of 11 bytes when true, none when false.
  bool copied;
};

class Repair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(Repair, ADestinationInTheSourcesSlotOfAnotherSizeIsCopiedAgain) {
  const RepairCase& c = GetParam();
  TempFolder tree;
  WriteFile(tree / "src/f.txt", "source data");
  fs::test::SetModificationTime(tree / "src/f.txt", c.source.seconds, c.source.nanoseconds, /*follow_links=*/true);
  WriteFile(tree / "dest/f.txt", c.destination_content);
  fs::test::SetModificationTime(tree / "dest/f.txt", c.destination.seconds, c.destination.nanoseconds, /*follow_links=*/true);
  TReplivo engine(tree / "src", tree / "dest");
  EventLog log;
  log.Bind(engine);
  std::vector<std::string> copied;
  // Folds the flag and the size into one string, so a single comparison checks how many copies
  // were made, that each replaced a file, and how many bytes it had.
  engine.OnCopied.Bind([&](const std::string&, bool replaced, std::int64_t size) {
    copied.push_back((replaced ? "update " : "new ") + std::to_string(size));
  });
  engine.Run();
  EXPECT_TRUE(log.Lines("error").empty());
  EXPECT_EQ(ContentOf(tree / "dest/f.txt"), c.copied ? "source data" : c.destination_content);
  EXPECT_EQ(copied, c.copied ? std::vector<std::string>{"update 11"} : std::vector<std::string>{});
}

// Size counts only within a shared slot. "other data!" has 11 bytes like the source, so it stays
// although its content differs, while both the shorter "source" (6) and the longer "source data
// and more" (20) are replaced. A destination one slot newer stays even when empty. The 1975 pair
// has identical times but no slots, so the differing size does not lead to a copy.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Repair,
    ::testing::Values(
        RepairCase{"empty_copy_with_the_exact_time", {kBase, 123456789}, {kBase, 123456789}, "", true},
        RepairCase{"same_slot_shorter", {kBase + 1, 500}, {kBase}, "source", true},
        RepairCase{"same_slot_longer", {kBase}, {kBase + 1}, "source data and more", true},
        RepairCase{"same_slot_same_size", {kBase + 1}, {kBase}, "other data!", false},
        RepairCase{"destination_newer_other_size", {kBase}, {kBase + 2}, "", false},
        RepairCase{"destination_older_other_size", {kBase + 2}, {kBase}, "old", true},
        RepairCase{"no_stamps_before_1980_other_size", {k1975}, {k1975}, "", false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(UpdatePass, RootsWithTrailingSeparatorsMapWithOneSeparator) {
  TempFolder tree;
  WriteFile(tree / "src/sub/a.txt", "a");
  TReplivo engine(tree / "src/", tree / "dest/");
  // Wide enough that no path is shortened, so a doubled separator after either root would show in
  // the text.
  engine.NameWidth = 100000;
  EventLog log;
  log.Bind(engine);
  engine.Run();
  EXPECT_EQ(ContentOf(tree / "dest/sub/a.txt"), "a");
  EXPECT_EQ(log.Lines("file-names"),
            (std::vector<std::string>{"file-names From - " + (tree / "src/sub/a.txt") + "\r\nTo - " +
                                          (tree / "dest/sub/a.txt"),
                                      "file-names "}));
}

// ---- from/to text and the measuring context --------------------------------------

// NameWidth in characters (no measuring context: the command's
// --name-width) is each path's own; in pixels (the window's label) it is the
// line's, the prefix included.
TEST(UpdatePass, FromToTextShortensEachPathToItsWidth) {
  TempFolder tree;
  WriteFile(tree / "src/sub/a.txt", "a");
  const std::string src = tree / "src/sub/a.txt";
  // The one-letter folder makes the destination path shorter than the source path, so that the
  // same width can cut the two at different folders.
  const std::string dst = tree / "d/sub/a.txt";
  struct WidthCase {
    // Zero stands for a host without a measuring context, where the width is counted in
    // characters.
    int pixels_per_character;
    int width;
    std::string text;
  };
  // Worked through for the pixel cases: at 23 the destination line needs 5 + 16 + 1 = 22 and fits,
  // while the source needs 7 + 18 + 1 = 26 and drops "src" to reach 7 + 14 + 1 = 22. At 20 that
  // source line is too wide again and falls to 7 + 10 + 1 = 18, and the destination drops "d" to
  // land on exactly 5 + 14 + 1 = 20, which still fits. Width 0 leaves the bare file names.
  const std::vector<WidthCase> cases = {
      {0, 100000, "From - " + src + "\r\nTo - " + dst},
      {0, 0, "From - a.txt\r\nTo - a.txt"},
      {1, 100000, "From - " + src + "\r\nTo - " + dst},
      // Each path on its own, the prefixes not counted: "/.../d/sub/a.txt"
      // is 16 characters wide, "/.../src/sub/a.txt" 18.
      {0, 16, "From - /.../sub/a.txt\r\nTo - /.../d/sub/a.txt"},
      // Each line with its prefix (and a pixel for rounding): at 23 the
      // source loses a folder more than the destination, whose "To - " is
      // shorter; at 20 both lose one more.
      {1, 23, "From - /.../sub/a.txt\r\nTo - /.../d/sub/a.txt"},
      {1, 20, "From - /.../a.txt\r\nTo - /.../sub/a.txt"},
  };
  // The shortened spelling above is the POSIX one (a path rooted at "/").
  const std::size_t count = fs::test::kWindows ? 3 : cases.size();
  // Windows takes the leading cases only, so the ones that expect a "/..." spelling must stay
  // behind the first three.
  for (std::size_t i = 0; i < count; ++i) {
    const WidthCase& c = cases[i];
    test::FakeHost host;
    host.pixels_per_character = c.pixels_per_character;
    TReplivo engine(tree / "src", tree / "d", fs::Default(), host);
    engine.NameWidth = c.width;
    EventLog log;
    log.Bind(engine);
    engine.Run();
    // All cases share one tree, so from the second on the destination is already up to date. The
    // from/to line is expected all the same: it is fired for a file that is looked at, not just
    // for one that is copied.
    EXPECT_EQ(log.Lines("file-names"), (std::vector<std::string>{"file-names " + c.text, "file-names "}))
        << "width " << c.width << ", pixels per character " << c.pixels_per_character;
  }
}

// The from/to texts are made on the threads of the pass, each with a
// measuring context of its own that is used and let go on that thread only.
TEST(UpdatePass, MeasuresInPixelsWithAContextPerThreadAndOnlyForFileNames) {
  TempFolder tree;
  for (int i = 0; i < 300; ++i) {
    // Spreads the files over seven folders, to give several threads work in different places.
    WriteFile(tree / ("src/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt"), "x");
  }
  WriteFile(tree / "src/a.txt", "a");
  test::FakeHost host;
  host.pixels_per_character = 10;
  test::SortedDisk disk;
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    // The host is shared by all the passes, so its counters start afresh for each thread count.
    host.measurers_created.store(0);
    host.measurers_moved.store(0);
    // A destination of its own gives each thread count a full set of copies to make, not files
    // that the previous round already brought up to date.
    TReplivo engine(tree / "src", tree / ("dest" + std::to_string(threads)), disk, host);
    engine.NameWidth = 121;  // "From - " (70 pixels), a pixel for rounding, five characters
    engine.PassThreads = threads;
    EventLog log;
    log.Bind(engine);
    engine.Run();
    EXPECT_GE(host.measurers_created.load(), 1);
    // The limit follows the number of threads, not of files: a context made for each text would
    // give about 301.
    EXPECT_LE(host.measurers_created.load(), threads + 1);
    EXPECT_EQ(host.measurers_moved.load(), 0) << "a context used or let go on another thread";
    const std::vector<std::string> names = log.Lines("file-names");
    // 300 numbered files and a.txt give 301 texts, and the empty one at the end makes 302.
    ASSERT_EQ(names.size(), 302u);
    // The 25 characters are "file-names " (11), "From - " (7), "a.txt" (5) and the line break (2).
    // The line is 70 + 50 + 1 = 121 pixels wide, exactly the width set, so the name is whole. It
    // comes first with any number of threads, as the events keep the sorted order.
    EXPECT_EQ(names[0].substr(0, 25), "file-names From - a.txt\r\n") << "a.txt is 50 pixels wide";
  }
  host.measurers_created.store(0);
  TReplivo engine(tree / "src", tree / "dest-quiet", fs::Default(), host);
  EventLog log;
  // Leaves the from/to event without a handler, in which case the engine must not ask the host for
  // a measuring context at all.
  log.Bind(engine, /*file_names=*/false);
  engine.Run();
  EXPECT_EQ(host.measurers_created.load(), 0) << "no from/to text wanted, no context";
}

// ---- overall progress ---------------------------------------------------------------

// The stream of one pass with every file-names line replaced by "file".
std::vector<std::string> ProgressStream(int count) {
  TempFolder tree;
  for (int i = 0; i < count; ++i) WriteFile(tree / ("src/" + Name(i)), "");
  test::SortedDisk disk;
  TReplivo engine(tree / "src", tree / "dest", disk);
  EventLog log;
  // Leaves out the progress of single copies, so the "progress" lines in the stream are those of
  // the whole pass.
  log.Bind(engine, /*file_names=*/true, /*copy_progress=*/false);
  engine.Run();
  std::vector<std::string> stream;
  for (const std::string& line : log.Lines()) {
    // Matches the texts of files only. The empty "file-names " at the end has no "From" and is
    // kept as it is, so callers can check the closing lines.
    if (line.starts_with("file-names From")) {
      stream.push_back("file");
    } else if (line != "start") {
      stream.push_back(line);
    }
  }
  return stream;
}

// The progress values of a stream, each with the index of the file it came
// right before.
std::vector<std::pair<int, int>> ProgressBeforeFiles(const std::vector<std::string>& stream) {
  std::vector<std::pair<int, int>> values;
  // The number of files seen so far, which is also the index of the next one: a value read before
  // the first "file" gets 0.
  int file = 0;
  for (const std::string& line : stream) {
    if (line == "file") {
      ++file;
    } else if (line.starts_with("progress ")) {
      values.emplace_back(std::stoi(line.substr(9)), file);
    } else if (line == "end") {
      // The "progress 0" after "end" resets the display and is no per cent of any file, so reading
      // stops before it.
      break;
    }
  }
  return values;
}

TEST(OverallProgress, PerCentOfFilesStartedForEveryCount) {
  struct ProgressCase {
    int count;
    std::vector<std::pair<int, int>> spot_checks;  // (value, before file index)
  };
  // Above 100 files some share a value and fire nothing. With 150, file 1 gives 100 / 150 = 0, the
  // same as file 0, so the value 1 first comes before file 2 (200 / 150) and 99 before file 149
  // (14900 / 150).
  const std::vector<ProgressCase> cases = {
      {1, {{0, 0}}},
      {37, {{0, 0}, {2, 1}, {97, 36}}},
      {100, {{0, 0}, {1, 1}, {50, 50}, {99, 99}}},
      {150, {{0, 0}, {1, 2}, {2, 3}, {98, 147}, {99, 149}}},
      {250, {{0, 0}, {1, 3}, {2, 5}, {98, 245}, {99, 248}}},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    const std::vector<std::string> stream = ProgressStream(c.count);
    const std::vector<std::pair<int, int>> values = ProgressBeforeFiles(stream);
    // Exactly the changes of i * 100 / count, each right before file i.
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < c.count; ++i) {
      // Widened before the multiplication, so a large index times 100 cannot overflow an int; the
      // division then rounds down.
      const int value = static_cast<int>(static_cast<long long>(i) * 100 / c.count);
      // The first value is added even though it is 0, as there is none before it to compare with.
      if (expected.empty() || expected.back().first != value) expected.emplace_back(value, i);
    }
    EXPECT_EQ(values, expected);
    for (const auto& check : c.spot_checks) {
      EXPECT_NE(std::find(values.begin(), values.end(), check), values.end())
          << check.first << " before file " << check.second;
    }
    // The last file has index count - 1, so its value stays below 100: the per cent tells how many
    // files came before it, not how many are done.
    for (const auto& [value, file] : values) EXPECT_LE(value, 99);
    // Guards the step back of three from the end in the next check.
    ASSERT_GE(stream.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(stream.end() - 3, stream.end()),
              (std::vector<std::string>{"end", "file-names ", "progress 0"}));
    // Files whose per cent repeats still have their own from/to line.
    EXPECT_EQ(std::count(stream.begin(), stream.end(), "file"), c.count);
  }
}

// With fewer than 100 files each step is at least one per cent, so no value repeats. Here a step
// is 100 / 37, about 2.7, which rounding down turns into jumps of 2 or 3, ending at 3600 / 37 =
// 97.
TEST(OverallProgress, ThirtySevenFilesGiveTheirOwnPerCentEach) {
  std::vector<int> values;
  for (const auto& [value, file] : ProgressBeforeFiles(ProgressStream(37))) values.push_back(value);
  EXPECT_EQ(values, (std::vector<int>{0,  2,  5,  8,  10, 13, 16, 18, 21, 24, 27, 29, 32,
                                      35, 37, 40, 43, 45, 48, 51, 54, 56, 59, 62, 64, 67,
                                      70, 72, 75, 78, 81, 83, 86, 89, 91, 94, 97}));
}

TEST(OverallProgress, HundredFilesGiveZeroToNinetyNine) {
  std::vector<int> values;
  for (const auto& [value, file] : ProgressBeforeFiles(ProgressStream(100))) {
    // With exactly 100 files the per cent equals the index of the file.
    EXPECT_EQ(value, file);
    values.push_back(value);
  }
  // Needed beside the loop, which would pass without a single check if the stream held no values.
  EXPECT_EQ(values.size(), 100u);
}

// ---- error lines and failures ---------------------------------------------------------

TEST(ErrorLines, HoldCodeTwoSpacesAndTheFullPath) {
  EXPECT_EQ(ErrorLine(5, "/data/a.txt"), "Error code number: 5  /data/a.txt");
  EXPECT_EQ(ErrorLine(-3, "x"), "Error code number: -3  x");
  // Far longer than any display width, to show that the path in an error line is neither cut nor
  // shortened.
  const std::string long_path = "/" + std::string(5000, 'p') + "/name";
  EXPECT_EQ(ErrorLine(125, long_path), "Error code number: 125  " + long_path);
}

TEST(UpdatePass, ReportsEveryFailedCopyWithTheFullSourcePathAndGoesOn) {
  TempFolder tree;
  // The long folder name makes it plain whether an error line carries the full path.
  const std::string deep = "src/" + std::string(200, 'd') + "/";
  WriteFile(tree / (deep + "a-new.txt"), "a");
  WriteFile(tree / (deep + "b-older.txt"), "b new");
  WriteFile(tree / (deep + "c-fine.txt"), "c");
  WriteFile(tree / ("dest/" + std::string(200, 'd') + "/b-older.txt"), "b old");
  fs::test::SetModificationTime(tree / ("dest/" + std::string(200, 'd') + "/b-older.txt"), kBase);
  // A minute later than the older copy, so this file is an update, while a-new.txt has no
  // destination yet. Both kinds of copy get to fail.
  fs::test::SetModificationTime(tree / (deep + "b-older.txt"), kBase + 60);
  test::FailingDisk disk;
  // One file's failures (a file too large for the destination, a read
  // error); a full destination ends the pass (destination_full_test.cpp).
  disk.copy_failures = {{"a-new.txt", EFBIG}, {"b-older.txt", EIO}};
  TReplivo engine(tree / "src", tree / "dest", disk);
  EventLog log;
  log.Bind(engine);
  engine.Run();  // NameWidth 0: the from/to text holds bare names, the error lines do not
  EXPECT_EQ(log.Lines("error"), (std::vector<std::string>{
                                    "error Error code number: 27  " + (tree / (deep + "a-new.txt")),
                                    "error Error code number: 5  " + (tree / (deep + "b-older.txt")),
                                }));
  // A failed update leaves the older copy as it was.
  EXPECT_EQ(ContentOf(tree / ("dest/" + std::string(200, 'd') + "/b-older.txt")), "b old");
  EXPECT_EQ(ContentOf(tree / ("dest/" + std::string(200, 'd') + "/c-fine.txt")), "c");
  // Each error line follows its own file's from/to text.
  const std::vector<std::string> lines = log.Lines();
  const auto error = std::find(lines.begin(), lines.end(), log.Lines("error")[0]);
  ASSERT_NE(error, lines.begin());
  // The two lines must be neighbours, since a user reads the error as belonging to the file named
  // just before it.
  EXPECT_EQ(*(error - 1), "file-names From - a-new.txt\r\nTo - a-new.txt");
}

TEST(UpdatePass, DestinationFolderThatCannotBeCreatedFailsItsCopies) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "src/blocked/b.txt", "b");
  test::FailingDisk disk;
  // Only this folder fails. a.txt goes straight into the destination root and must still be
  // copied.
  disk.folders_that_fail.insert(tree / "dest/blocked");
  TReplivo engine(tree / "src", tree / "dest", disk);
  EventLog log;
  log.Bind(engine);
  engine.Run();
  // The folder's error is reported for the source file that needed it, with that file's path and
  // not the folder's.
  EXPECT_EQ(log.Lines("error"),
            (std::vector<std::string>{"error Error code number: " + std::to_string(EACCES) + "  " +
                                      (tree / "src/blocked/b.txt")}));
  EXPECT_EQ(TreeOf(tree / "dest"), (std::vector<std::string>{"a.txt"}));
}

TEST(UpdatePass, DestinationThatIsAFolderIsReportedAndKept) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "dest/a.txt/inside.txt", "i");
  TReplivo engine(tree / "src", tree / "dest");
  EventLog log;
  log.Bind(engine);
  engine.Run();
  const std::vector<std::string> errors = log.Lines("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("error Error code number: ")) << errors[0];
  EXPECT_TRUE(errors[0].ends_with("  " + (tree / "src/a.txt"))) << errors[0];
  // The code's value is left open and only has to be other than 0, so the line cannot report a
  // failure under the code for success.
  EXPECT_NE(errors[0], "error Error code number: 0  " + (tree / "src/a.txt"));
  EXPECT_EQ(ContentOf(tree / "dest/a.txt/inside.txt"), "i");
  EXPECT_EQ(TreeOf(tree / "dest"), (std::vector<std::string>{"a.txt/inside.txt"})) << "nothing left beside it";
}

TEST(UpdatePass, SourceGoneSinceTheWalk) {
  TempFolder tree;
  WriteFile(tree / "src/has-copy.txt", "new");
  WriteFile(tree / "src/no-copy.txt", "new");
  WriteFile(tree / "dest/has-copy.txt", "old");
  fs::test::SetModificationTime(tree / "dest/has-copy.txt", kBase);
  TReplivo engine(tree / "src", tree / "dest");
  // The order matters: the engine has listed the source by the time its constructor returns, so
  // files removed here are still in its list when Run reaches them.
  std::remove((tree / "src/has-copy.txt").c_str());
  std::remove((tree / "src/no-copy.txt").c_str());
  EventLog log;
  log.Bind(engine);
  engine.Run();
  // With a destination copy the stamp is -1 and nothing happens; without
  // one the copy fails and says so.
  EXPECT_EQ(log.Lines("error"), (std::vector<std::string>{"error Error code number: " + std::to_string(ENOENT) +
                                                          "  " + (tree / "src/no-copy.txt")}));
  EXPECT_EQ(ContentOf(tree / "dest/has-copy.txt"), "old");
}

// A dry run meets what the run meets, in the run's order: a file where a
// destination folder should be before the source, the source before a folder
// in the destination's place. It reports each as the run does and lists only
// the files the run copies.
TEST(UpdatePass, ADryRunFailsWhereTheRunFailsAndWritesNothing) {
  TempFolder tree;
  // Both destinations start out the same, so the results of the two runs can be compared line by
  // line.
  for (const std::string dest : {"dry", "real"}) {
    WriteFile(tree / (dest + "/c.txt/inside.txt"), "a folder where c.txt goes");
    WriteFile(tree / (dest + "/d"), "a file where the folder d goes");
  }
  // Each file holds its own relative name, which the content check at the end relies on.
  for (const std::string name : {"a.txt", "b.txt", "c.txt", "d/e.txt", "f.txt"}) WriteFile(tree / ("src/" + name), name);
  // Two different codes, so an error line shows which file's failure it carries.
  constexpr int kUnreadable = 13, kOtherUnreadable = 1920;
  // Runs one pass and returns its error lines followed by its copies. Order is kept within each
  // group, but how errors and copies interleave is not compared.
  const auto run = [&](const std::string& dest, bool dry) {
    test::FailingDisk disk;
    disk.unreadable = {{"a.txt", kUnreadable}, {"c.txt", kOtherUnreadable}, {"e.txt", kUnreadable}};
    TReplivo::Options options;
    options.dry_run = dry;
    TReplivo engine(tree / "src", tree / dest, disk, host::Current(), options);
    EventLog log;
    log.Bind(engine);
    engine.OnCopied.Bind(
        [&](const std::string& source, bool, std::int64_t) { log.Add("copied " + source.substr(tree.path().size())); });
    engine.Run();
    // The engine's destructor fires an empty error while a handler is bound; with the handler
    // cleared, nothing is fired as this function returns.
    engine.OnError.Clear();
    std::vector<std::string> lines = log.Lines("error");
    for (const std::string& line : log.Lines("copied")) lines.push_back(line);
    return lines;
  };
  const fs::test::FolderState before = fs::test::SnapshotOf(tree / "dry");
  const std::vector<std::string> dry = run("dry", true);
  // Compared with the state taken before the dry run, which must leave its destination unchanged.
  EXPECT_EQ(fs::test::SnapshotOf(tree / "dry"), before);
  EXPECT_EQ(TreeOf(tree / "dry"), (std::vector<std::string>{"c.txt/inside.txt", "d"}));
  const auto error = [&](int code, const std::string& name) {
    return "error Error code number: " + std::to_string(code) + "  " + (tree / ("src/" + name));
  };
  // Two files have two troubles each, and the line shows which is met first. c.txt is unreadable
  // and has a folder in its place: the source's code is reported. d/e.txt is unreadable too, but
  // the file standing where its folder should be comes first, so it gets kNotFolderCode and not
  // kUnreadable. b.txt and f.txt have no trouble and are the only copies.
  EXPECT_EQ(dry, (std::vector<std::string>{
                     error(kUnreadable, "a.txt"),
                     error(kOtherUnreadable, "c.txt"),
                     error(fs::kNotFolderCode, "d/e.txt"),
                     "copied " + (tree / "src/b.txt").substr(tree.path().size()),
                     "copied " + (tree / "src/f.txt").substr(tree.path().size()),
                 }));
  EXPECT_EQ(run("real", false), dry) << "the run's own error lines and copies";
  EXPECT_EQ(ContentOf(tree / "real/f.txt"), "f.txt");
}

TEST(Destruction, FiresOneEmptyErrorWhenAssigned) {
  TempFolder tree;
  fs::test::MakeFolders(tree / "src");
  // Declared outside the inner block because the handler writes to it while the engine is being
  // destroyed at the end of that block.
  std::vector<std::string> errors;
  {
    TReplivo engine(tree / "src", tree / "dest");
    engine.OnError.Bind([&](const std::string& text) { errors.push_back(text); });
  }
  EXPECT_EQ(errors, (std::vector<std::string>{""}));
  // Has no OnError handler when it is destroyed at the end of the test, so its destructor has
  // nothing to call.
  TReplivo unbound(tree / "src", tree / "dest");  // and nothing at all without a handler
}

}  // namespace
}  // namespace replivo
