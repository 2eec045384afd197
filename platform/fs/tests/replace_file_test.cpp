// The settings file's verbs on the real disk of this platform: a small file
// read whole, and replaced in one step without a stray file left.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/settings_disk.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::TempFolder;

// Folders are listed along with files, so a leftover temporary folder fails the comparison just as
// a leftover file does.
std::vector<std::string> NamesIn(const std::string& folder) { return test::TreeOf(folder, /*with_folders=*/true); }

// One path goes through three states: created, overwritten by far longer content, then emptied.
// The single listing at the end covers leftovers of all three replacements.
TEST(ReplaceFileTest, CreatesAndReplacesWithExactlyTheBytesAndLeavesNothingElse) {
  TempFolder tmp;
  const std::string file = tmp / "Setings.ini";
  // Line breaks of both kinds and a NUL: no text-mode translation anywhere.
  const std::string first = std::string("[path]\r\nsourse=a\n\0x", 18);
  ASSERT_EQ(DefaultSettingsDisk().ReplaceFile(file, first), 0);
  EXPECT_EQ(test::ReadFile(file), first);

  const std::string second = test::Pattern(100'000, 3);
  ASSERT_EQ(DefaultSettingsDisk().ReplaceFile(file, second), 0);
  EXPECT_EQ(test::ReadFile(file), second);
  // Empty content is a real replacement: the file stays in place with no bytes and is not deleted.
  ASSERT_EQ(DefaultSettingsDisk().ReplaceFile(file, ""), 0);
  EXPECT_EQ(test::ReadFile(file), "");
  EXPECT_EQ(NamesIn(tmp.path()), std::vector<std::string>{"Setings.ini"});
}

TEST(ReplaceFileTest, AMissingFolderFailsAndCreatesNothing) {
  TempFolder tmp;
  // The / binds tighter than the +, so this names Setings.ini inside a folder "missing" that was
  // never made.
  const int error = DefaultSettingsDisk().ReplaceFile(tmp / "missing" + kSeparator + "Setings.ini", "x");
  EXPECT_NE(error, 0);
  EXPECT_TRUE(NamesIn(tmp.path()).empty());
}

TEST(ReadWholeFileTest, ReadsEveryByteAndTellsMissingFromUnreadable) {
  TempFolder tmp;
  const std::string content = test::Pattern(70'000, 5);  // several reads' worth
  test::WriteFile(tmp / "f", content);
  int error = 0;
  EXPECT_EQ(Default().ReadWholeFile(tmp / "f", error), content);

  // Cleared so that the code tested below can only come from this call.
  error = 0;
  EXPECT_FALSE(Default().ReadWholeFile(tmp / "missing", error).has_value());
  EXPECT_TRUE(IsNotFound(error)) << error;

  test::MakeFolder(tmp / "folder");
  error = 0;
  // The entry exists but cannot be read as a file, so the code must be nonzero and still not count
  // as "not found".
  EXPECT_FALSE(Default().ReadWholeFile(tmp / "folder", error).has_value());
  EXPECT_NE(error, 0);
  EXPECT_FALSE(IsNotFound(error)) << "a folder of that name is there: " << error;
}

TEST(ReadSmallFileTest, ReadsARegularFileUpToTheLimitAndRefusesEverythingElse) {
  TempFolder tmp;
  constexpr std::size_t kLimit = 20'000;  // more than one read's worth
  // The limit is inclusive: 20,000 bytes are read whole and 20,001 are refused.
  test::WriteFile(tmp / "at-limit", test::Pattern(kLimit, 7));
  test::WriteFile(tmp / "empty", "");
  test::WriteFile(tmp / "one-over", test::Pattern(kLimit + 1, 7));
  test::MakeFolder(tmp / "folder");
  const struct {
    const char* name;
    int error;  // 0: read whole; -1: IsNotFound
  } cases[] = {
      {"at-limit", 0},
      {"empty", 0},
      {"one-over", kTooLargeCode},
      {"folder", kIsFolderCode},
      {"missing", -1},
  };
  for (const auto& c : cases) {
    int error = 0;
    const std::optional<std::string> read = DefaultSettingsDisk().ReadSmallFile(tmp / c.name, kLimit, error);
    if (c.error == 0) {
      // An optional without a value equals no string, so the empty file has to come back as a
      // present, empty string.
      EXPECT_EQ(read, test::ReadFile(tmp / c.name)) << c.name;
    } else {
      EXPECT_FALSE(read.has_value()) << c.name;
      // More than one system code can mean "not found", so this case asks the predicate instead of
      // comparing numbers.
      if (c.error == -1) {
        EXPECT_TRUE(IsNotFound(error)) << c.name << ": " << error;
      } else {
        EXPECT_EQ(error, c.error) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace replivo::fs
