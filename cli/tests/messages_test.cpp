#include "cli/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace replivo::cli {
namespace {

TEST(MessagesTest, ACopysErrorLineNamesBothPathsTheSystemsMessageAndTheNumber) {
  const std::pair<int, std::string> cases[] = {
      {ENOENT, "No such file or directory (2)"},
      {EACCES, "Permission denied (13)"},
      {EISDIR, "Is a directory (21)"},
      {ENOSPC, "No space left on device (28)"},
      {EROFS, "Read-only file system (30)"},
      {EAGAIN, "Resource temporarily unavailable (11)"},
      {ECANCELED, "Operation canceled (125)"},
      {EEXIST, "File exists (17)"},
      // The command's own words: a link on the way leads out of DEST.
      {EXDEV, "The folder leads outside the destination (18)"},
  };
  for (const auto& [code, tail] : cases) {
    EXPECT_EQ(CopyErrorLine("/src/a b.txt", "/dst/a b.txt", code),
              "replivo-update: /src/a b.txt -> /dst/a b.txt: " + tail);
  }
  // Paths are made terminal-safe; the number stays at the end.
  EXPECT_EQ(CopyErrorLine("/s/x\x1b[31m\n", "/d/x\x1b[31m\n", EIO),
            "replivo-update: /s/x\\x1b[31m\\n -> /d/x\\x1b[31m\\n: Input/output error (5)");
  EXPECT_EQ(PathErrorLine("/s/locked", EACCES), "replivo-update: /s/locked: Permission denied (13)");
  EXPECT_EQ(PathRefusal("/d\r", ENOTDIR), "replivo-update: /d\\r: Not a directory");
  // A code the system has no name for still reads.
  EXPECT_NE(SystemMessage(99999), "");
}

TEST(MessagesTest, ACountTakesTheNounThatAgreesWithIt) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 files"}, {1, "1 file"}, {2, "2 files"}, {11, "11 files"}, {21, "21 files"}, {1'000'001, "1000001 files"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(Counted(count, "file", "files"), text) << count;
  EXPECT_EQ(Counted(1, "folder", "folders"), "1 folder");
  EXPECT_EQ(Counted(3, "folder", "folders"), "3 folders");
}

}  // namespace
}  // namespace replivo::cli
