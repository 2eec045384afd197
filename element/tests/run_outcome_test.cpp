// How a run ended: the outcome's text (plural forms, sizes), and what the
// update element says with it after each kind of run, with the destination
// count that then includes the run's new files.
#include "element/run_outcome.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element/replivo_element.h"
#include "element/replivo_element_testing.h"
#include "element/tests/element_fixture.h"
#include "engine/tests/scripted_disk.h"
#include "platform/fs/file_system_wrapper.h"
#include "platform/fs/testing/platform_codes.h"
#include "platform/links/data.h"

namespace replivo::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(OutcomeText, FileCountsTakeTheRussianPluralForms) {
  const struct {
    std::int64_t count;
    const char* text;
  } cases[] = {
      {0, "0 файлов"},     {1, "1 файл"},      {2, "2 файла"},      {4, "4 файла"},     {5, "5 файлов"},
      {11, "11 файлов"},   {12, "12 файлов"},  {14, "14 файлов"},   {21, "21 файл"},    {22, "22 файла"},
      {25, "25 файлов"},   {101, "101 файл"},  {111, "111 файлов"}, {112, "112 файлов"}, {1234, "1234 файла"},
      {50045, "50\u00A0045 файлов"}, {1000001, "1\u00A0000\u00A0001 файл"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileCountText(c.count), c.text) << c.count;
}

TEST(OutcomeText, SizesAreShortWithAUnitOf1024) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 Б"},
      {1023, "1023 Б"},
      {1024, "1 КБ"},
      {1536, "1,5 КБ"},
      {1024 * 1024 * 3 / 2, "1,5 МБ"},
      {10 * 1024 + 100, "10,1 КБ"},
      {99 * 1024 + 900, "99,9 КБ"},
      {99 * 1024 + 1020, "100 КБ"},  // 99,96 rounds to the whole number
      {340 * 1024 * 1024 + 300 * 1024, "340 МБ"},
      {1024 * 1024 - 100, "1 МБ"},  // 1023,9 КБ
      {std::int64_t{5} << 30, "5 ГБ"},
      {(std::int64_t{12} << 30) + (std::int64_t{3} << 29) / 5, "12,3 ГБ"},
      {std::int64_t{3} << 40, "3 ТБ"},
      {std::int64_t{5000} << 40, "5000 ТБ"},
      {-1, "0 Б"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteSizeText(c.bytes), c.text) << c.bytes;
}

TEST(OutcomeText, TwoLinesTheEndWithItsErrorsThenWhatWasCopied) {
  using Kind = RunOutcome::Kind;
  const struct {
    RunOutcome outcome;
    const char* text;
  } cases[] = {
      {{Kind::kDone, 21, 1536 * 1024, 0}, "Готово, без ошибок\r\nСкопировано: 21 файл, 1,5 МБ"},
      {{Kind::kDone, 0, 0, 0}, "Готово, без ошибок\r\nСкопировано: 0 файлов"},
      {{Kind::kDone, 3, 300, 2}, "Готово, 2 ошибки\r\nСкопировано: 3 файла, 300 Б"},
      {{Kind::kStopped, 0, 0, 1}, "Остановлено, 1 ошибка\r\nСкопировано: 0 файлов"},
      {{Kind::kStopped, 5, 2048, 11}, "Остановлено, 11 ошибок\r\nСкопировано: 5 файлов, 2 КБ"},
      {{Kind::kEndedEarly, 2, 10, 21}, "Завершено досрочно, 21 ошибка\r\nСкопировано: 2 файла, 10 Б"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutcomeText(c.outcome), c.text);
}

// Copies of a source whose name begins with "bad" fail as a full disk would.
class FailingBadNames final : public fs::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  int ForwardCopy(const fs::CopyRequest& copy) override {
    const std::string& source = copy.source().path();
    const std::size_t name = source.find_last_of("/\\");
    if (source.compare(name == std::string::npos ? 0 : name + 1, 3, "bad") == 0) return EACCES;
    return FileSystemWrapper::ForwardCopy(copy);
  }
};

class ElementOutcome : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    THIReplivoTesting::UseFileSystem(element, disk);
    out.AttachOutcome(element);
    element.Source = tree.Path("S");
    element.Dest = tree.Path("D");
  }
  static std::string Outcome(const std::string& text) { return "onOutcome \"" + text + "\""; }

  FailingBadNames disk{fs::Default()};
};

// The outcome is the run's last word, after the end's emptied from/to text,
// and it counts new files and updates alike; the destination count adds the
// new ones to what the scan found.
TEST_F(ElementOutcome, ARunThatCopiesSaysDoneWithFilesAndBytesAndCountsTheNewFiles) {
  tree.Write("S/new.txt", std::string(1000, 'n'));
  tree.Write("S/sub/deep.txt", std::string(1048, 'd'));
  tree.Write("S/same.txt", "fresh");
  tree.Write("S/kept.txt", "kept");
  tree.Write("D/kept.txt", "kept");
  tree.Write("D/only-here.txt", "x");
  tree.Write("D/same.txt", "stale");
  std::filesystem::last_write_time(tree.Path("D/same.txt"),
                                   std::filesystem::last_write_time(tree.Path("S/same.txt")) - std::chrono::hours(1));

  Start();
  const Lines lines = out.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
            (Lines{"onEnd 0", "onFileNames \"\"", "onProgress 0",
                   Outcome("Готово, без ошибок\r\nСкопировано: 3 файла, 2 КБ")}));
  const TData dest_count = PulledDestCount();
  EXPECT_EQ(dest_count.kind, kDataInteger);
  EXPECT_EQ(dest_count.idata, 3 + 2) << "three there before, two new (an update adds none)";

  // A second run over the up-to-date copy copies nothing; its count is its
  // own scan's.
  out.Clear();
  Start();
  EXPECT_EQ(out.Lines().back(), Outcome("Готово, без ошибок\r\nСкопировано: 0 файлов"));
  EXPECT_EQ(PulledDestCount().idata, 5);
}

TEST_F(ElementOutcome, ARunWithErrorsCountsItsErrorLinesAndLeavesTheFailedFilesOutOfTheCount) {
  tree.Write("S/bad1.txt", "1");
  tree.Write("S/bad2.txt", "2");
  tree.Write("S/good.txt", "good");
  Start();
  EXPECT_EQ(out.Lines().back(), Outcome("Готово, 2 ошибки\r\nСкопировано: 1 файл, 4 Б"));
  EXPECT_EQ(PulledDestCount().idata, 1);
}

// Called off before its pass (its starter stopped, or a stop during the
// scan): nothing was copied, and the outcome says it was stopped.
TEST_F(ElementOutcome, ARunCalledOffBeforeItsPassSaysStoppedWithNothingCopied) {
  Provider starter{TData::Integer(1)};  // its Stopped
  element.StoppedLink = starter.Link();
  tree.Write("S/a.txt", "a");
  Start();
  EXPECT_EQ(out.Lines(), (Lines{Outcome("Остановлено, без ошибок\r\nСкопировано: 0 файлов")}));
  EXPECT_EQ(tree.Entries("").count("D/"), 0u);
}

TEST_F(ElementOutcome, ARefusedStartClearsTheOutcome) {
  element.Source = tree.Path("missing");
  Start();
  EXPECT_EQ(out.Lines(), (Lines{"onError \"No folder " + tree.Path("missing") + "\"", Outcome("")}));
}

// A destination that fills up at c.txt: the run ends early, with the file's
// line and the one of the files not tried, and what was copied counts.
using ElementEndedEarly = ElementTest;

TEST_F(ElementEndedEarly, ARunEndedByAFullDestinationSaysEndedEarly) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) tree.Write(std::string("S/") + name, "12345");
  const int full = fs::test::kWriteFailureCodes[0];
  test::GivingWayDisk disk(fs::Default(), tree.Path("D"), "c.txt", full, /*gone=*/false);
  THIReplivoTesting::UseFileSystem(element, disk);
  out.AttachOutcome(element);
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");
  Start();
  std::vector<std::string> errors;
  for (const std::string& line : out.Lines()) {
    if (line.starts_with("onError \"Error")) errors.push_back(line);
  }
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(out.Lines());
  EXPECT_NE(errors[1].find("  2 files not tried: "), std::string::npos) << errors[1];
  EXPECT_EQ(out.Lines().back(), "onOutcome \"Завершено досрочно, 2 ошибки\r\nСкопировано: 2 файла, 10 Б\"");
  EXPECT_EQ(PulledDestCount().idata, 2);
}

}  // namespace
}  // namespace replivo::testing
