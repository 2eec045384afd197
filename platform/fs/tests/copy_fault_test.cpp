// The real copy under injected system-call faults: every failure leaves the
// destination's folder as it was (the older copy, or nothing, and no stray
// file); every fault the copy can work around still gives an exact copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/posix_copy.h"
#include "platform/fs/testing/faulty_file_system.h"
#include "platform/fs/testing/temp_folder.h"
#include "platform/fs/tests/progress_log.h"

namespace replivo::fs {
namespace {

using test::SnapshotOf;
using test::TempFolder;

constexpr std::size_t kSourceSize = 256 * 1024;
constexpr std::int64_t kSourceSeconds = 1'700'000'000;
constexpr std::int64_t kSourceNanoseconds = 123'456'789;
constexpr std::int64_t kSourceTime = kSourceSeconds * 1'000'000'000 + kSourceNanoseconds;

// The two shapes of a copy: a new file (the unnamed file is linked into
// place) and an update (linkat finds the older copy, the file is renamed
// over it).
struct Target {
  const char* story;
  const char* name;
};
constexpr Target kTargets[] = {{"a new file", "new"}, {"replacing the older copy", "f"}};

class CopyFaultTest : public testing::Test {
 protected:
  void SetUp() override {
    old_umask_ = ::umask(022);
    test::MakeFolder(src);
    test::MakeFolder(dst);
    test::WriteFile(src + "/f", content);
    ::chmod((src + "/f").c_str(), 0640);
    test::SetModificationTime(src + "/f", kSourceSeconds, kSourceNanoseconds);
    PlaceOlderCopy();
    before = SnapshotOf(dst);
  }
  void TearDown() override { ::umask(old_umask_); }

  // A fresh start for the next case: no faults, eight chunks of 32 KiB (so
  // that "mid-copy" has a middle), the destination folder as at the start.
  void Restart() {
    disk.calls().Reset();
    disk.calls().LimitTransfers(32 * 1024);
    ::unlink((dst + "/new").c_str());
    PlaceOlderCopy();
  }

  void PlaceOlderCopy() {
    test::WriteFile(dst + "/f", "the older copy, which must survive");
    ::chmod((dst + "/f").c_str(), 0644);
    test::SetModificationTime(dst + "/f", 1'000'000'000, 0);
  }

  void ExpectExactCopy(const std::string& name) { ExpectExactCopy(name, content); }
  void ExpectExactCopy(const std::string& name, const std::string& expected) {
    const test::FolderState after = SnapshotOf(dst);
    EXPECT_EQ(after.size(), before.size() + (before.count(name) ? 0 : 1)) << "a stray file is left";
    ASSERT_EQ(after.count(name), 1u);
    EXPECT_TRUE(after.at(name).content == expected);
    EXPECT_EQ(after.at(name).mtime_ns, kSourceTime);
  }

  // A plain copy, or a flushed one while `flushing` is set.
  int Copy(const std::string& source, const std::string& destination) {
    if (flushing != nullptr) return disk.CopyFileFlushed(source, destination, {}, nullptr, *flushing);
    return disk.CopyFile(source, destination, {}, nullptr);
  }

  // Runs a clean copy of `source` under `arrange`, then fails every call it
  // made in turn, one occurrence at a time: the copy either works around it
  // or fails with the destination folder as it was. A failing unlink is left
  // out: it is the clean-up itself.
  void FailEveryCallInTurn(const std::string& source, const std::string& expected, const Target& target,
                           const std::function<void(FaultyPosixCalls&)>& arrange) {
    Restart();
    arrange(disk.calls());
    ASSERT_EQ(Copy(source, dst + "/" + target.name), 0);
    std::vector<int> counts;
    for (int call = 0; call < kPosixCallCount; ++call) counts.push_back(disk.calls().Count(PosixCall(call)));
    for (int call = 0; call < kPosixCallCount; ++call) {
      if (PosixCall(call) == PosixCall::kUnlink) continue;
      for (int n = 0; n < counts[call]; ++n) {
        SCOPED_TRACE(testing::Message() << "call " << call << " fails at its occurrence " << n);
        Restart();
        arrange(disk.calls());
        // EIO is no error any step can work around, yet the copy may not
        // need the failed call's outcome (closing the source, say).
        disk.calls().Fail(PosixCall(call), EIO, n, 1);
        const int result = Copy(source, dst + "/" + target.name);
        if (result == 0) {
          ExpectExactCopy(target.name, expected);
        } else {
          EXPECT_EQ(result, EIO);
          EXPECT_EQ(SnapshotOf(dst), before);
        }
      }
    }
  }

  WriteBack* flushing = nullptr;
  TempFolder temp;
  const std::string src = temp / "src";
  const std::string dst = temp / "dst";
  const std::string content = test::Pattern(kSourceSize);
  test::FolderState before;
  FaultyFileSystem disk;
  mode_t old_umask_ = 0;
};

struct FaultCase {
  const char* story;
  std::function<void(FaultyPosixCalls&)> arrange;
  int error;
  bool update_only = false;  // the failing step comes only when replacing
};

TEST_F(CopyFaultTest, AFailedCopyLeavesTheDestinationFolderAsItWas) {
  const auto no_unnamed = [](FaultyPosixCalls& c) { c.Fail(PosixCall::kOpenUnnamed, EOPNOTSUPP); };
  // fstatfs failing makes both file systems count as remote: the fcntl and
  // the write-back before the link come into play.
  const auto remote = [](FaultyPosixCalls& c) { c.Fail(PosixCall::kFstatfs, EIO); };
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
      {"fstat of the source fails", [](auto& c) { c.Fail(PosixCall::kFstat, EIO, 0, 1); }, EIO},
      {"fstat of the new file fails", [](auto& c) { c.Fail(PosixCall::kFstat, EIO, 1, 1); }, EIO},
      {"the second look at the source fails", [](auto& c) { c.Fail(PosixCall::kFstat, EIO, 2, 1); }, EIO},
      {"no room for the unnamed file", [](auto& c) { c.Fail(PosixCall::kOpenUnnamed, ENOSPC); }, ENOSPC},
      {"no unnamed files, and no room for a named one",
       [&](auto& c) {
         no_unnamed(c);
         c.Fail(PosixCall::kOpenTemp, ENOSPC);
       },
       ENOSPC},
      {"no unnamed files, and every temporary name is taken",
       [&](auto& c) {
         no_unnamed(c);
         c.Fail(PosixCall::kOpenTemp, EEXIST);
       },
       EEXIST},
      {"permission bits cannot be set on a named file",
       [&](auto& c) {
         no_unnamed(c);
         c.Fail(PosixCall::kFchmod, EIO);
       },
       EIO},
      {"permission bits the umask took cannot be set back",
       [&](auto& c) {
         ::chmod((src + "/f").c_str(), 0666);
         c.Fail(PosixCall::kFchmod, EIO);
       },
       EIO},
      {"the time cannot be set", [](auto& c) { c.Fail(PosixCall::kFutimens, EIO); }, EIO},
      {"O_NONBLOCK cannot be cleared on a remote source",
       [&](auto& c) {
         remote(c);
         c.Fail(PosixCall::kSetStatusFlags, EIO);
       },
       EIO},
      {"no descriptor left for the write-back of a remote file",
       [&](auto& c) {
         remote(c);
         c.Fail(PosixCall::kDup, EMFILE);
       },
       EMFILE},
      // The duplicate is the first thing closed.
      {"the write-back of a remote file fails",
       [&](auto& c) {
         remote(c);
         c.Fail(PosixCall::kClose, EIO, 0, 1);
       },
       EIO},
      // The named file is the first thing closed; a late write error shows there.
      {"closing a named file reports a write error",
       [&](auto& c) {
         no_unnamed(c);
         c.Fail(PosixCall::kClose, EIO, 0, 1);
       },
       EIO},
      {"the link fails", [](auto& c) { c.Fail(PosixCall::kLink, EIO); }, EIO},
      {"the link under a temporary name fails", [](auto& c) { c.Fail(PosixCall::kLink, EIO, 1, 1); }, EIO,
       true},
      {"every temporary name for the link is taken", [](auto& c) { c.Fail(PosixCall::kLink, EEXIST, 1); },
       EEXIST, true},
      {"the rename fails", [](auto& c) { c.Fail(PosixCall::kRename, EIO); }, EIO, true},
      {"the rename of a named file fails",
       [&](auto& c) {
         no_unnamed(c);
         c.Fail(PosixCall::kRename, EIO);
       },
       EIO},
      {"the rename is refused across devices", [](auto& c) { c.Fail(PosixCall::kRename, EXDEV); }, EXDEV,
       true},
  };
  for (const Target& target : kTargets) {
    for (const FaultCase& c : cases) {
      if (c.update_only && std::string(target.name) == "new") continue;
      SCOPED_TRACE(testing::Message() << target.story << ": " << c.story);
      Restart();
      ::chmod((src + "/f").c_str(), 0640);
      c.arrange(disk.calls());
      EXPECT_EQ(disk.CopyFile(src + "/f", dst + "/" + target.name, {}, nullptr), c.error);
      EXPECT_EQ(SnapshotOf(dst), before);
    }
  }
}

TEST_F(CopyFaultTest, AFailureAtAnyCallLeavesNoTraceOrAnExactCopy) {
  const struct {
    const char* story;
    std::function<void(FaultyPosixCalls&)> arrange;
  } shapes[] = {
      {"unnamed file", [](auto&) {}},
      {"named temporary file", [](auto& c) { c.Fail(PosixCall::kOpenUnnamed, EOPNOTSUPP); }},
      {"remote file systems", [](auto& c) { c.Fail(PosixCall::kFstatfs, EIO); }},
  };
  for (const Target& target : kTargets) {
    for (const auto& shape : shapes) {
      SCOPED_TRACE(testing::Message() << target.story << ", " << shape.story);
      FailEveryCallInTurn(src + "/f", content, target, shape.arrange);
    }
  }
}

// A copy of a run that flushes starts its write-back (sync_file_range)
// before it is put in place: that call failing leaves no trace either.
TEST_F(CopyFaultTest, AFlushedCopyFailingAtAnyCallLeavesNoTraceOrAnExactCopy) {
  int error = 0;
  const std::unique_ptr<WriteBack> write_back = disk.OpenWriteBack(dst, error);
  ASSERT_TRUE(write_back) << error;
  flushing = write_back.get();
  for (const Target& target : kTargets) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(testing::Message() << target.story << (unnamed ? ", unnamed file" : ", named temporary file"));
      FailEveryCallInTurn(src + "/f", content, target, [&](FaultyPosixCalls& c) {
        if (!unnamed) c.Fail(PosixCall::kOpenUnnamed, EOPNOTSUPP);
      });
      EXPECT_EQ(disk.calls().Count(PosixCall::kSyncFileRange), 1) << "the last case's copy";
    }
  }
  disk.calls().Reset();
  EXPECT_EQ(disk.Flush(*write_back), 0);
  EXPECT_EQ(disk.calls().Count(PosixCall::kSyncfs), 1);
}

// A large flushed copy starts the write-back of each chunk as it is
// written, so that the disk takes it while the rest is copied; a small one
// asks once, when its data is all written.
TEST_F(CopyFaultTest, ALargeFlushedCopyStartsTheWriteBackOfEachChunk) {
  int error = 0;
  const std::unique_ptr<WriteBack> write_back = disk.OpenWriteBack(dst, error);
  ASSERT_TRUE(write_back) << error;
  const std::string large = test::Pattern(2 * kCopyChunk + 5, 3);
  test::WriteFile(src + "/large", large);
  disk.calls().Reset();
  ASSERT_EQ(disk.CopyFileFlushed(src + "/large", dst + "/large", {}, nullptr, *write_back), 0);
  EXPECT_EQ(test::ContentOf(dst + "/large"), large);
  // Three chunks, then the whole file once more for what is not yet under way.
  EXPECT_EQ(disk.calls().Count(PosixCall::kSyncFileRange), 4);
  disk.calls().Reset();
  ASSERT_EQ(disk.CopyFileFlushed(src + "/f", dst + "/small", {}, nullptr, *write_back), 0);
  EXPECT_EQ(disk.calls().Count(PosixCall::kSyncFileRange), 1);
  EXPECT_EQ(disk.Flush(*write_back), 0);
}

TEST_F(CopyFaultTest, ASparseCopyFailingAtAnyCallLeavesNoTraceOrAnExactCopy) {
  // Data, a hole, data, a hole at the end: every seek and the final
  // truncate are among the calls failed in turn.
  const std::string path = src + "/sparse";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0640);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 8 << 20), 0);
  std::string expected(8 << 20, '\0');
  for (const off_t offset : {off_t{0}, off_t{3 << 20}}) {
    ASSERT_EQ(::pwrite(fd, content.data(), 8192, offset), 8192);
    expected.replace(static_cast<std::size_t>(offset), 8192, content.substr(0, 8192));
  }
  ::close(fd);
  test::SetModificationTime(path, kSourceSeconds, kSourceNanoseconds);
  if (test::StatOf(path).st_blocks * 512 >= (8 << 20)) GTEST_SKIP() << "this file system keeps no holes";
  for (const Target& target : kTargets) {
    SCOPED_TRACE(target.story);
    FailEveryCallInTurn(path, expected, target, [](auto&) {});
    EXPECT_GT(disk.calls().Count(PosixCall::kSeek), 0);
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
         c.Fail(PosixCall::kOpenUnnamed, EINTR, 0, 1);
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
      {"no unnamed files: EOPNOTSUPP", [](auto& c) { c.Fail(PosixCall::kOpenUnnamed, EOPNOTSUPP); }, false},
      {"no unnamed files: EISDIR (a kernel that does not know them)",
       [](auto& c) { c.Fail(PosixCall::kOpenUnnamed, EISDIR); }, false},
      {"no unnamed files: EINVAL", [](auto& c) { c.Fail(PosixCall::kOpenUnnamed, EINVAL); }, false},
      {"no unnamed files, and the first temporary names are taken",
       [](auto& c) {
         c.Fail(PosixCall::kOpenUnnamed, EOPNOTSUPP);
         c.Fail(PosixCall::kOpenTemp, EEXIST, 0, 2);
       },
       false},
      {"the first temporary names for the link are taken",
       [](auto& c) { c.Fail(PosixCall::kLink, EEXIST, 0, 3); }, false},
      {"fstatfs fails: both taken for remote file systems",
       [](auto& c) { c.Fail(PosixCall::kFstatfs, EIO); }, false},
      // A remote source that honours O_NONBLOCK after all.
      {"copy_file_range: EAGAIN while non-blocking",
       [](auto& c) { c.Fail(PosixCall::kCopyFileRange, EAGAIN, 1, 1); }, false},
      {"read: EAGAIN while non-blocking",
       [](auto& c) {
         c.Fail(PosixCall::kCopyFileRange, EXDEV);
         c.Fail(PosixCall::kRead, EAGAIN, 1, 1);
       },
       true},
  };
  for (const Target& target : kTargets) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << target.story << ": " << c.story);
      Restart();
      c.arrange(disk.calls());
      test::ProgressLog progress;
      ASSERT_EQ(disk.CopyFile(src + "/f", dst + "/" + target.name, progress.Routine(), nullptr), 0);
      ExpectExactCopy(target.name);
      EXPECT_EQ(SnapshotOf(dst).at(target.name).mode & 07777, 0640u);
      test::ExpectCompleteProgress(progress, kSourceSize);
      // Whether the kernel copy itself works depends on the file system the
      // temporary folder lies on; only the fallback is certain.
      if (c.falls_back_to_reads) {
        EXPECT_GT(disk.calls().Count(PosixCall::kRead), 0);
      }
    }
  }
}

TEST_F(CopyFaultTest, PermissionBitsTheDestinationCannotHoldDoNotFailTheCopy) {
  // Both shapes need fchmod: a named file is made with the owner's bits only,
  // and a umask of 022 takes 0066 from an unnamed file.
  ::chmod((src + "/f").c_str(), 0666);
  for (const int error : {ENOSYS, EOPNOTSUPP, EPERM, EINVAL}) {
    for (const bool named : {false, true}) {
      for (const Target& target : kTargets) {
        SCOPED_TRACE(testing::Message() << target.story << (named ? ", named file" : ", unnamed file")
                                        << ": fchmod gives " << error);
        Restart();
        if (named) disk.calls().Fail(PosixCall::kOpenUnnamed, EOPNOTSUPP);
        disk.calls().Fail(PosixCall::kFchmod, error);
        ASSERT_EQ(disk.CopyFile(src + "/f", dst + "/" + target.name, {}, nullptr), 0);
        EXPECT_EQ(disk.calls().Count(PosixCall::kFchmod), 1);
        ExpectExactCopy(target.name);
      }
    }
  }
}

TEST_F(CopyFaultTest, ANewFileOnALocalDiskTakesTheFolderOnceAndNoExtraCalls) {
  // The umask leaves 0640 whole and the temporary folder lies on a local
  // disk: no fchmod, no fcntl, one link and no rename. Replacing takes the
  // link that finds the older copy, the link under a temporary name and the
  // rename.
  for (const Target& target : kTargets) {
    SCOPED_TRACE(target.story);
    Restart();
    ASSERT_EQ(disk.CopyFile(src + "/f", dst + "/" + target.name, {}, nullptr), 0);
    ExpectExactCopy(target.name);
    const bool replacing = target.name == std::string("f");
    const FaultyPosixCalls& calls = disk.calls();
    EXPECT_EQ(calls.Count(PosixCall::kOpenUnnamed), 1);
    EXPECT_EQ(calls.Count(PosixCall::kOpenTemp), 0);
    EXPECT_EQ(calls.Count(PosixCall::kLink), replacing ? 2 : 1);
    EXPECT_EQ(calls.Count(PosixCall::kRename), replacing ? 1 : 0);
    EXPECT_EQ(calls.Count(PosixCall::kFchmod), 0);
    EXPECT_EQ(calls.Count(PosixCall::kSetStatusFlags), 0);
    EXPECT_EQ(calls.Count(PosixCall::kDup), 0);
    EXPECT_EQ(calls.Count(PosixCall::kSeek), 0) << "a file without holes is not searched for them";
  }
}

TEST_F(CopyFaultTest, ANameThatAppearsBeforeTheLinkIsReplacedLikeAnOlderCopy) {
  disk.calls().SetHook([&](PosixCall call, const char* path) {
    if (call == PosixCall::kLink && path == dst + "/new") test::WriteFile(dst + "/new", "appeared meanwhile");
  });
  ASSERT_EQ(disk.CopyFile(src + "/f", dst + "/new", {}, nullptr), 0);
  ExpectExactCopy("new");
  EXPECT_EQ(disk.calls().Count(PosixCall::kRename), 1);
}

// A copy of "g", new in dst, through CopyNewFileAt of the two open folders.
int CopyNew(FaultyFileSystem& disk, const std::string& src, const std::string& dst) {
  int error = 0;
  const std::unique_ptr<Folder> from = disk.OpenFolder(src, error);
  const std::unique_ptr<Folder> to = disk.OpenFolder(dst, error);
  if (!from || !to) return error;
  return disk.CopyNewFileAt(*from, *to, "g", {}, nullptr, nullptr);
}

TEST_F(CopyFaultTest, TheTemporaryFileTakesItsFinalBitsSoThatFchmodComesOnlyWhereTheUmaskTookSome) {
  // The umask is 022: it leaves 0640 whole and takes 0022 from 0666. An
  // update's named file takes only the owner's bits while it is written.
  const struct {
    const char* story;
    bool new_name, unnamed;
    mode_t mode;
    int fchmods;
  } cases[] = {
      {"new name, unnamed file, bits the umask leaves", true, true, 0640, 0},
      {"new name, named file, bits the umask leaves", true, false, 0640, 0},
      {"new name, unnamed file, bits the umask takes", true, true, 0666, 1},
      {"new name, named file, bits the umask takes", true, false, 0666, 1},
      {"update, named file, bits the umask leaves", false, false, 0640, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.story);
    Restart();
    ::unlink((dst + "/g").c_str());
    test::WriteFile(src + "/g", content);
    ::chmod((src + "/g").c_str(), c.mode);
    test::SetModificationTime(src + "/g", kSourceSeconds, kSourceNanoseconds);
    if (!c.unnamed) disk.calls().Fail(PosixCall::kOpenUnnamed, EOPNOTSUPP);
    mode_t created = 0;
    disk.calls().SetHook([&](PosixCall call, const char*) {
      // The temporary file's bits while the data goes in.
      if (call != PosixCall::kCopyFileRange && call != PosixCall::kWrite) return;
      for (const auto& [name, entry] : SnapshotOf(dst)) {
        if (name.starts_with(".replivo-")) created = entry.mode & 0777;
      }
    });
    const int result = c.new_name ? CopyNew(disk, src, dst) : disk.CopyFile(src + "/g", dst + "/f", {}, nullptr);
    ASSERT_EQ(result, 0);
    const std::string name = c.new_name ? "g" : "f";
    EXPECT_EQ(disk.calls().Count(PosixCall::kFchmod), c.fchmods);
    EXPECT_EQ(SnapshotOf(dst).at(name).mode & 0777, c.mode);
    if (!c.unnamed) {
      EXPECT_EQ(created, c.new_name ? c.mode & ~mode_t{022} : c.mode & 0700);
    }
    ::unlink((src + "/g").c_str());
  }
}

TEST_F(CopyFaultTest, ANewNameCopyLeavesANameThatAppearedMeanwhileAsItIs) {
  // Something appears under the name after the data is written, before the
  // copy takes the name: through the unnamed file's link, the named file's
  // link, or, on a file system without links, the look before the rename.
  const struct {
    const char* story;
    bool unnamed, links;
    int renames;
  } cases[] = {
      {"unnamed file", true, true, 0},
      {"named file", false, true, 0},
      {"named file, no links", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.story);
    Restart();
    ::unlink((dst + "/g").c_str());
    test::WriteFile(src + "/g", content);
    test::SetModificationTime(src + "/g", kSourceSeconds, kSourceNanoseconds);
    if (!c.unnamed) disk.calls().Fail(PosixCall::kOpenUnnamed, EOPNOTSUPP);
    if (!c.links) disk.calls().Fail(PosixCall::kLink, EPERM);
    disk.calls().SetHook([&](PosixCall call, const char*) {
      if (call == PosixCall::kFutimens) test::WriteFile(dst + "/g", "appeared meanwhile");
    });
    EXPECT_EQ(CopyNew(disk, src, dst), EEXIST);
    const test::FolderState after = SnapshotOf(dst);
    EXPECT_EQ(after.size(), before.size() + 1) << "a stray file is left";
    ASSERT_EQ(after.count("g"), 1u);
    EXPECT_EQ(after.at("g").content, "appeared meanwhile");
    EXPECT_EQ(disk.calls().Count(PosixCall::kRename), c.renames);
    // Without anything in the way, the same copy takes the name.
    disk.calls().SetHook(nullptr);
    ::unlink((dst + "/g").c_str());
    ASSERT_EQ(CopyNew(disk, src, dst), 0);
    ExpectExactCopy("g", content);
    ::unlink((src + "/g").c_str());
    ::unlink((dst + "/g").c_str());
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
  disk.calls().SetHook([](PosixCall call, const char* path) {
    if (call == PosixCall::kOpenSource) ::unlink(path);
  });
  EXPECT_EQ(disk.CopyFile(src + "/f", dst + "/f", {}, nullptr), ENOENT);
  EXPECT_EQ(SnapshotOf(dst), before);
}

// What no real folder here gives root, the check of a source meets as the
// copy does: they share the steps.
TEST_F(CopyFaultTest, TheCheckOfASourceFailsWhereItsCopyFailsOnTheSource) {
  const std::string path = src + "/f";
  const FaultCase cases[] = {
      {"no look allowed (a folder on the way not searchable)", [](auto& c) { c.Fail(PosixCall::kStat, EACCES); },
       EACCES},
      {"no read allowed", [](auto& c) { c.Fail(PosixCall::kOpenSource, EACCES); }, EACCES},
      {"the open is refused", [](auto& c) { c.Fail(PosixCall::kOpenSource, EIO); }, EIO},
      {"the opened file cannot be looked at", [](auto& c) { c.Fail(PosixCall::kFstat, EIO); }, EIO},
      {"a pipe in its place by the open",
       [&](auto& c) {
         c.SetHook([&](PosixCall call, const char*) {
           if (call != PosixCall::kOpenSource) return;
           ::unlink(path.c_str());
           ::mkfifo(path.c_str(), 0644);
         });
       },
       EINVAL},
      {"gone by the open",
       [&](auto& c) {
         c.SetHook([&](PosixCall call, const char*) {
           if (call == PosixCall::kOpenSource) ::unlink(path.c_str());
         });
       },
       ENOENT},
  };
  const auto place_source = [&] {
    ::unlink(path.c_str());
    test::WriteFile(path, content);
  };
  int error = 0;
  const std::unique_ptr<Folder> folder = Default().OpenFolder(src, error);
  ASSERT_TRUE(folder);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.story);
    const std::function<int()> runs[] = {
        [&] { return disk.CheckReadable(path); },
        [&] { return disk.CheckReadableAt(*folder, "f"); },
        [&] { return disk.CopyFile(path, dst + "/f", {}, nullptr); },
    };
    for (const auto& run : runs) {
      Restart();
      place_source();
      c.arrange(disk.calls());
      EXPECT_EQ(run(), c.error);
      disk.calls().Reset();
      EXPECT_EQ(SnapshotOf(dst), before);
    }
  }
  place_source();
  EXPECT_EQ(disk.CheckReadable(path), 0);
  EXPECT_EQ(SnapshotOf(dst), before);
}

TEST_F(CopyFaultTest, ASourceChangedDuringTheCopyFailsWithEagain) {
  // The change comes between two chunks, as another program writing the
  // file would make it.
  const std::string path = src + "/f";
  const struct {
    const char* story;
    std::function<void()> change;
  } changes[] = {
      {"truncated", [&] { ASSERT_EQ(::truncate(path.c_str(), 1000), 0); }},
      {"grown", [&] { test::WriteFile(path, content + "more"); }},
      {"rewritten in place, same size",
       [&] {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, "x", 1, 200'000), 1);
         ::close(fd);
       }},
      {"only its time changed", [&] { test::SetModificationTime(path, kSourceSeconds + 1, 0); }},
      {"only its permission bits changed", [&] { ::chmod(path.c_str(), 0600); }},
  };
  for (const Target& target : kTargets) {
    for (const bool by_reads : {false, true}) {
      for (const auto& change : changes) {
        SCOPED_TRACE(testing::Message() << target.story << (by_reads ? ", by reads: " : ": ") << change.story);
        Restart();
        test::WriteFile(path, content);
        ::chmod(path.c_str(), 0640);
        test::SetModificationTime(path, kSourceSeconds, kSourceNanoseconds);
        if (by_reads) disk.calls().Fail(PosixCall::kCopyFileRange, EXDEV);
        int chunks = 0;
        disk.calls().SetHook([&](PosixCall call, const char*) {
          if ((call == PosixCall::kCopyFileRange && !by_reads) || call == PosixCall::kRead) {
            if (++chunks == 3) change.change();
          }
        });
        EXPECT_EQ(disk.CopyFile(path, dst + "/" + target.name, {}, nullptr), EAGAIN);
        EXPECT_EQ(SnapshotOf(dst), before);
      }
    }
  }
}

}  // namespace
}  // namespace replivo::fs
