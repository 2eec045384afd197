// The real copy under injected system-call faults: every failure leaves the
// older destination and nothing else; every fault the copy can work around
// still gives an exact copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/fs/testing/faulty_file_system.h"
#include "platform/fs/tests/progress_log.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::SnapshotOf;
using test::TempFolder;

constexpr std::size_t kSourceSize = 256 * 1024;
constexpr std::int64_t kSourceSeconds = 1'700'000'000;
constexpr std::int64_t kSourceNanoseconds = 123'456'789;

class CopyFaultTest : public testing::Test {
 protected:
  void SetUp() override {
    test::MakeFolder(src);
    test::MakeFolder(dst);
    test::WriteFile(src + "/f", content);
    ::chmod((src + "/f").c_str(), 0640);
    test::SetModificationTime(src + "/f", kSourceSeconds, kSourceNanoseconds);
    test::WriteFile(dst + "/f", "the older copy, which must survive");
    test::SetModificationTime(dst + "/f", 1'000'000'000, 0);
    // Eight chunks of 32 KiB, so that "mid-copy" has a middle.
    disk.calls().LimitTransfers(32 * 1024);
  }

  TempFolder temp;
  const std::string src = temp / "src";
  const std::string dst = temp / "dst";
  const std::string content = test::Pattern(kSourceSize);
  FaultyFileSystem disk;
};

struct FaultCase {
  const char* story;
  std::function<void(FaultyPosixCalls&)> arrange;
  int error;
};

TEST_F(CopyFaultTest, AFailedCopyLeavesTheOlderDestinationAndNoStrayFile) {
  const FaultCase cases[] = {
      {"the disk fills up mid-copy", [](auto& c) { c.FailWritesAfter(100'000); }, ENOSPC},
      {"the disk fills up mid-copy by read and write",
       [](auto& c) {
         c.Fail(PosixCall::kCopyFileRange, EXDEV);
         c.FailWritesAfter(100'000);
       },
       ENOSPC},
      {"a read error mid-copy", [](auto& c) { c.FailReadsAfter(100'000); }, EIO},
      {"a read error mid-copy by read and write",
       [](auto& c) {
         c.Fail(PosixCall::kCopyFileRange, EXDEV);
         c.FailReadsAfter(100'000);
       },
       EIO},
      {"the kernel copy fails for real", [](auto& c) { c.Fail(PosixCall::kCopyFileRange, EIO, 2); }, EIO},
      {"the source is gone before it is looked at", [](auto& c) { c.Fail(PosixCall::kStat, ENOENT); },
       ENOENT},
      {"the source is gone when opened", [](auto& c) { c.Fail(PosixCall::kOpenSource, ENOENT); }, ENOENT},
      {"fstat of the source fails", [](auto& c) { c.Fail(PosixCall::kFstat, EIO); }, EIO},
      {"no room for the temporary file", [](auto& c) { c.Fail(PosixCall::kOpenTemp, ENOSPC); }, ENOSPC},
      {"every temporary name is taken", [](auto& c) { c.Fail(PosixCall::kOpenTemp, EEXIST); }, EEXIST},
      {"permission bits cannot be set", [](auto& c) { c.Fail(PosixCall::kFchmod, EIO); }, EIO},
      {"the time cannot be set", [](auto& c) { c.Fail(PosixCall::kFutimens, EIO); }, EIO},
      // The temporary file is the first thing closed; a late write error shows there.
      {"closing the copy reports a write error", [](auto& c) { c.Fail(PosixCall::kClose, EIO, 0, 1); }, EIO},
      {"the rename fails", [](auto& c) { c.Fail(PosixCall::kRename, EIO); }, EIO},
      {"the rename is refused across devices", [](auto& c) { c.Fail(PosixCall::kRename, EXDEV); }, EXDEV},
  };
  const test::FolderState before = SnapshotOf(dst);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.story);
    disk.calls().Reset();
    disk.calls().LimitTransfers(32 * 1024);
    c.arrange(disk.calls());
    EXPECT_EQ(disk.CopyFile(src + "/f", dst + "/f", {}, nullptr), c.error);
    EXPECT_EQ(SnapshotOf(dst), before);
  }
}

TEST_F(CopyFaultTest, FaultsTheCopyWorksAroundStillGiveAnExactCopy) {
  const struct {
    const char* story;
    std::function<void(FaultyPosixCalls&)> arrange;
    bool falls_back_to_reads;
  } cases[] = {
      {"no fault", [](auto&) {}, false},
      {"copy_file_range: EXDEV", [](auto& c) { c.Fail(PosixCall::kCopyFileRange, EXDEV); }, true},
      {"copy_file_range: ENOSYS", [](auto& c) { c.Fail(PosixCall::kCopyFileRange, ENOSYS); }, true},
      {"copy_file_range: EOPNOTSUPP", [](auto& c) { c.Fail(PosixCall::kCopyFileRange, EOPNOTSUPP); }, true},
      {"copy_file_range: EINVAL", [](auto& c) { c.Fail(PosixCall::kCopyFileRange, EINVAL); }, true},
      {"copy_file_range: EPERM", [](auto& c) { c.Fail(PosixCall::kCopyFileRange, EPERM); }, true},
      // Reads must go on from where the kernel copy stopped.
      {"copy_file_range refused after two chunks",
       [](auto& c) { c.Fail(PosixCall::kCopyFileRange, EXDEV, 2); }, true},
      {"interrupted calls",
       [](auto& c) {
         c.Fail(PosixCall::kOpenSource, EINTR, 0, 1);
         c.Fail(PosixCall::kOpenTemp, EINTR, 0, 1);
         c.Fail(PosixCall::kCopyFileRange, EINTR, 1, 1);
       },
       false},
      {"interrupted reads and writes",
       [](auto& c) {
         c.Fail(PosixCall::kCopyFileRange, EXDEV);
         c.Fail(PosixCall::kRead, EINTR, 1, 1);
         c.Fail(PosixCall::kWrite, EINTR, 2, 1);
       },
       true},
      {"the first temporary names are taken", [](auto& c) { c.Fail(PosixCall::kOpenTemp, EEXIST, 0, 2); },
       false},
      // FAT and some network shares hold no permission bits.
      {"the destination cannot hold permission bits", [](auto& c) { c.Fail(PosixCall::kFchmod, EPERM); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.story);
    disk.calls().Reset();
    disk.calls().LimitTransfers(32 * 1024);
    c.arrange(disk.calls());
    test::ProgressLog progress;
    ASSERT_EQ(disk.CopyFile(src + "/f", dst + "/f", progress.Routine(), nullptr), 0);
    const test::FolderState after = SnapshotOf(dst);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after.at("f").content == content);
    EXPECT_EQ(after.at("f").mtime_ns, kSourceSeconds * 1'000'000'000 + kSourceNanoseconds);
    test::ExpectCompleteProgress(progress, kSourceSize);
    // Whether the kernel copy itself works depends on the file system the
    // temporary folder lies on; only the fallback is certain.
    if (c.falls_back_to_reads) {
      EXPECT_GT(disk.calls().Count(PosixCall::kRead), 0);
    }
  }
}

TEST_F(CopyFaultTest, ShortTransfersAreCarriedOnToTheEnd) {
  for (const bool by_reads : {false, true}) {
    SCOPED_TRACE(by_reads ? "read and write" : "copy_file_range");
    disk.calls().Reset();
    disk.calls().LimitTransfers(1000);  // nothing lines up with the size or any buffer
    if (by_reads) disk.calls().Fail(PosixCall::kCopyFileRange, ENOSYS);
    test::ProgressLog progress;
    ASSERT_EQ(disk.CopyFile(src + "/f", dst + "/f", progress.Routine(), nullptr), 0);
    EXPECT_TRUE(test::ReadFile(dst + "/f") == content);
    test::ExpectCompleteProgress(progress, kSourceSize);
    EXPECT_EQ(progress.calls.size(), (kSourceSize + 999) / 1000);
  }
}

TEST_F(CopyFaultTest, ASourceRemovedBetweenTheLookAndTheOpenFails) {
  const test::FolderState before = SnapshotOf(dst);
  disk.calls().SetHook([](PosixCall call, const char* path) {
    if (call == PosixCall::kOpenSource) ::unlink(path);
  });
  EXPECT_EQ(disk.CopyFile(src + "/f", dst + "/f", {}, nullptr), ENOENT);
  EXPECT_EQ(SnapshotOf(dst), before);
}

}  // namespace
}  // namespace replivo::fs
