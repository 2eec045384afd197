// CopyFile of the POSIX backend on real folders: what arrives, what is kept,
// what is refused, and that a refused or cancelled copy leaves the
// destination's folder exactly as it was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/posix_copy.h"
#include "platform/fs/posix_long_path.h"
#include "platform/fs/testing/deep_paths.h"
#include "platform/fs/testing/faulty_file_system.h"
#include "platform/fs/tests/progress_log.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::ProgressLog;
using test::SnapshotOf;
using test::TempFolder;

class CopyFileTest : public testing::Test {
 protected:
  void SetUp() override {
    test::MakeFolder(src);
    test::MakeFolder(dst);
  }

  // An older copy in the destination, as a previous run left it.
  void PlaceOlderDestination(const std::string& name) {
    test::WriteFile(dst + "/" + name, "the older copy, which must survive");
    test::SetModificationTime(dst + "/" + name, 1'000'000'000, 0);
  }

  TempFolder temp;
  const std::string src = temp / "src";
  const std::string dst = temp / "dst";
};

TEST_F(CopyFileTest, ContentArrivesExactly) {
  const std::size_t sizes[] = {0, 1, 4097, 2 * kCopyChunk + 12'345};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string content = test::Pattern(size, static_cast<std::uint32_t>(size));
    test::WriteFile(src + "/f", content);
    ProgressLog progress;
    ASSERT_EQ(Default().CopyFile(src + "/f", dst + "/f", progress.Routine(), nullptr), 0);
    EXPECT_TRUE(test::ReadFile(dst + "/f") == content);
    test::ExpectCompleteProgress(progress, static_cast<std::int64_t>(size));
    EXPECT_EQ(SnapshotOf(dst).size(), 1u);
  }
}

TEST_F(CopyFileTest, TheKernelCopyMovesLargeChunks) {
  // Three chunks: two full ones and a last byte. Each is one copy_file_range
  // call followed by one progress call, unless this file system refuses the
  // kernel copy, in which case reads take over from the very first chunk.
  static_assert(kCopyChunk >= std::size_t{1} << 20, "small kernel copies cost a call per few pages");
  const std::int64_t size = 2 * static_cast<std::int64_t>(kCopyChunk) + 1;
  const std::string content = test::Pattern(static_cast<std::size_t>(size), 5);
  test::WriteFile(src + "/f", content);
  FaultyFileSystem disk;
  ProgressLog progress;
  ASSERT_EQ(disk.CopyFile(src + "/f", dst + "/f", progress.Routine(), nullptr), 0);
  EXPECT_TRUE(test::ReadFile(dst + "/f") == content);
  if (disk.calls().Count(PosixCall::kRead) > 0) GTEST_SKIP() << "no kernel copy on this file system";
  EXPECT_EQ(disk.calls().Count(PosixCall::kCopyFileRange), 3);
  EXPECT_EQ(disk.calls().Count(PosixCall::kWrite), 0);
  const std::int64_t chunk = static_cast<std::int64_t>(kCopyChunk);
  EXPECT_EQ(progress.calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                {size, chunk}, {size, 2 * chunk}, {size, size}}));
}

TEST_F(CopyFileTest, DuringTheCopyTheDestinationNameHoldsTheOlderFile) {
  // Looked at from the progress routine, mid-copy: the destination is still
  // the older file. The data goes to an unnamed file no name leads to, or,
  // where the file system has none, to one temporary file beside it that
  // nobody else may read.
  test::WriteFile(src + "/f", test::Pattern(64 * 1024));
  ::chmod((src + "/f").c_str(), 0644);
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed file" : "named temporary file");
    PlaceOlderDestination("f");
    const test::FolderState before = SnapshotOf(dst);
    FaultyFileSystem disk;
    disk.calls().LimitTransfers(16 * 1024);
    if (!unnamed) disk.calls().Fail(PosixCall::kOpenUnnamed, EOPNOTSUPP);
    std::vector<test::FolderState> seen;
    const CopyProgress progress = [&](std::int64_t, std::int64_t) { seen.push_back(SnapshotOf(dst)); };
    ASSERT_EQ(disk.CopyFile(src + "/f", dst + "/f", progress, nullptr), 0);
    ASSERT_EQ(seen.size(), 4u);
    for (const test::FolderState& state : seen) {
      EXPECT_EQ(state.at("f"), before.at("f"));
      if (unnamed) {
        EXPECT_EQ(state.size(), 1u);
        continue;
      }
      ASSERT_EQ(state.size(), 2u);
      const std::string temporary = std::next(state.begin())->first == "f" ? state.begin()->first
                                                                           : std::next(state.begin())->first;
      EXPECT_TRUE(temporary.starts_with(".replivo-") && temporary.ends_with(".tmp")) << temporary;
      EXPECT_EQ(state.at(temporary).kind, "file");
      EXPECT_EQ(state.at(temporary).mode & 077, 0u) << "nobody else reads a half copy";
    }
    const test::FolderState after = SnapshotOf(dst);
    EXPECT_EQ(after.size(), 1u);
    EXPECT_TRUE(after.at("f").content == test::Pattern(64 * 1024));
    EXPECT_EQ(after.at("f").mode & 0777, 0644u);
  }
}

TEST_F(CopyFileTest, KeepsModificationTimeAndPermissionBits) {
  const struct {
    mode_t source_mode, expected_mode;
    std::int64_t seconds, nanoseconds;
  } cases[] = {
      {0644, 0644, 1'234'567'890, 123'456'789}, {0754, 0754, 1'600'000'001, 1},
      {0400, 0400, 1'600'000'000, 999'999'999},  // a read-only source gives a read-only copy
      {04755, 0755, 1'500'000'000, 500},         // set-ID bits are not handed to the copy's owner
      {03775, 0775, 1'500'000'000, 500},        {0600, 0600, -86'400, 250'000'000},  // before 1970
      {0600, 0600, 4'102'444'800, 7},                                                // 2100
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.source_mode << std::dec << " " << c.seconds);
    test::WriteFile(src + "/f", "data");
    ASSERT_EQ(::chmod((src + "/f").c_str(), c.source_mode), 0);
    test::SetModificationTime(src + "/f", c.seconds, c.nanoseconds);
    ASSERT_EQ(Default().CopyFile(src + "/f", dst + "/f", {}, nullptr), 0);
    const struct stat copy = test::StatOf(dst + "/f");
    EXPECT_EQ(copy.st_mode & 07777, c.expected_mode);
    EXPECT_EQ(copy.st_mtim.tv_sec, c.seconds);
    EXPECT_EQ(copy.st_mtim.tv_nsec, c.nanoseconds);
    ::unlink((dst + "/f").c_str());
    ::unlink((src + "/f").c_str());
  }
}

TEST_F(CopyFileTest, ReplacesAnOlderDestination) {
  PlaceOlderDestination("f");
  ::chmod((dst + "/f").c_str(), 0600);
  test::WriteFile(src + "/f", "new");
  ::chmod((src + "/f").c_str(), 0644);
  ASSERT_EQ(Default().CopyFile(src + "/f", dst + "/f", {}, nullptr), 0);
  const test::FolderState after = SnapshotOf(dst);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.at("f").content, "new");
  EXPECT_EQ(after.at("f").mode & 0777, 0644u);
}

TEST_F(CopyFileTest, ADestinationLinkIsReplacedNotWrittenThrough) {
  test::WriteFile(temp / "elsewhere", "not ours to change");
  ASSERT_EQ(::symlink((temp / "elsewhere").c_str(), (dst + "/f").c_str()), 0);
  test::WriteFile(src + "/f", "new");
  ASSERT_EQ(Default().CopyFile(src + "/f", dst + "/f", {}, nullptr), 0);
  EXPECT_EQ(SnapshotOf(dst).at("f").kind, "file");
  EXPECT_EQ(test::ReadFile(dst + "/f"), "new");
  EXPECT_EQ(test::ReadFile(temp / "elsewhere"), "not ours to change");
}

TEST_F(CopyFileTest, NamesOfTheFullLengthCopy) {
  const std::string name(255, 'n');
  const std::string content = test::Pattern(10'000);
  test::WriteFile(src + "/" + name, content);
  ASSERT_EQ(Default().CopyFile(src + "/" + name, dst + "/" + name, {}, nullptr), 0);
  EXPECT_TRUE(test::ReadFile(dst + "/" + name) == content);
  EXPECT_EQ(SnapshotOf(dst).size(), 1u);
}

TEST_F(CopyFileTest, SourcesThatAreNoRegularFileAreRefusedUnopened) {
  test::MakeFolder(src + "/folder");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = src + "/socket";
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  const struct {
    std::string source;
    int error;
  } cases[] = {
      {src + "/folder", EISDIR},
      {src + "/missing", ENOENT},
      {socket_path, EINVAL},
      {"/dev/null", EINVAL},  // a device: opening some has effects of their own
  };
  PlaceOlderDestination("f");
  const test::FolderState before = SnapshotOf(dst);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    FaultyFileSystem disk;
    EXPECT_EQ(disk.CopyFile(c.source, dst + "/f", {}, nullptr), c.error);
    EXPECT_EQ(disk.calls().Count(PosixCall::kOpenSource), 0);
    EXPECT_EQ(SnapshotOf(dst), before);
  }
  ::close(sock);
}

std::string MakeDeepFolder(const std::string& root, std::size_t length);

// A dry run's check of a source: the copy's own answer for every kind of
// source, by path and relative to the open folder, and nothing opened that
// the copy would not open.
TEST_F(CopyFileTest, TheCheckOfASourceAnswersAsItsCopyAndOpensNoMore) {
  test::WriteFile(src + "/file", "data");
  test::WriteFile(src + "/empty", "");
  test::MakeFolder(src + "/folder");
  ASSERT_EQ(::symlink("gone", (src + "/broken").c_str()), 0);
  ASSERT_EQ(::symlink("file", (src + "/link").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", (src + "/zero").c_str()), 0);
  ASSERT_EQ(::mkfifo((src + "/fifo").c_str(), 0644), 0);
  // A device node of its own where this process may make one (root outside
  // a container that forbids it).
  const bool device = ::mknod((src + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  test::MakeFolder(temp / "deep");
  const std::string deep = MakeDeepFolder(temp / "deep", PATH_MAX + 100);
  test::WriteFileAnyLength(deep + "/f", "far down");

  const struct {
    std::string name;  // below src, or a whole path
    int error;
    bool opened;  // the copy opens it
  } cases[] = {
      {"file", 0, true},
      {"empty", 0, true},
      {"link", 0, true},
      {"folder", EISDIR, false},
      {"missing", ENOENT, false},
      {"broken", ENOENT, false},
      {"fifo", EINVAL, false},
      {"zero", EINVAL, false},
      {"null", EINVAL, false},
      {"/dev/null", EINVAL, false},
      {deep + "/f", 0, true},
      {deep + "/none", ENOENT, false},
  };
  int error = 0;
  const std::unique_ptr<Folder> folder = Default().OpenFolder(src, error);
  ASSERT_TRUE(folder);
  for (const auto& c : cases) {
    if (c.name == "null" && !device) continue;
    SCOPED_TRACE(c.name);
    const bool below_src = c.name.front() != '/';
    const std::string path = below_src ? src + "/" + c.name : c.name;
    const test::FolderState before = SnapshotOf(src);
    FaultyFileSystem disk;
    EXPECT_EQ(disk.CheckReadable(path), c.error);
    EXPECT_EQ(disk.calls().Count(PosixCall::kOpenSource), c.opened ? 1 : 0);
    if (below_src) {
      EXPECT_EQ(Default().CheckReadableAt(*folder, c.name), c.error);
    }
    EXPECT_EQ(SnapshotOf(src), before);
    EXPECT_TRUE(SnapshotOf(dst).empty());
    EXPECT_EQ(Default().CopyFile(path, dst + "/copy", {}, nullptr), c.error) << "the copy's answer";
    ::unlink((dst + "/copy").c_str());
  }
}

TEST_F(CopyFileTest, ADestinationThatIsAFolderStaysAsItWas) {
  test::MakeFolder(dst + "/f");
  test::WriteFile(dst + "/f/inside", "kept");
  test::WriteFile(src + "/f", "new");
  const test::FolderState before = SnapshotOf(dst);
  EXPECT_EQ(Default().CopyFile(src + "/f", dst + "/f", {}, nullptr), EISDIR);
  EXPECT_EQ(SnapshotOf(dst), before);
  EXPECT_EQ(test::ReadFile(dst + "/f/inside"), "kept");
}

// Relative to two open folders: the outcomes of the copy by path.
TEST_F(CopyFileTest, RelativeToOpenFoldersTheCopyEndsAsByPath) {
  test::MakeFolder(src + "/folder");
  test::MakeFolder(dst + "/blocked");
  test::WriteFile(dst + "/blocked/inside", "kept");
  PlaceOlderDestination("replaced");
  for (const char* name : {"new", "replaced", "blocked"}) {
    test::WriteFile(src + "/" + name, std::string("content of ") + name);
    ASSERT_EQ(::chmod((src + "/" + name).c_str(), 0640), 0);
    test::SetModificationTime(src + "/" + name, 1'600'000'000, 123);
  }
  const struct {
    const char* name;
    int error;
  } cases[] = {{"new", 0}, {"replaced", 0}, {"missing", ENOENT}, {"folder", EISDIR}, {"blocked", EISDIR}};
  int error = 0;
  const std::unique_ptr<Folder> from = Default().OpenFolder(src, error);
  const std::unique_ptr<Folder> to = Default().OpenFolder(dst + "/", error);
  ASSERT_TRUE(from && to);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FolderState expected = SnapshotOf(dst);
    ProgressLog progress;
    EXPECT_EQ(Default().CopyFileAt(*from, *to, c.name, progress.Routine(), nullptr), c.error);
    if (c.error != 0) {
      EXPECT_EQ(SnapshotOf(dst), expected);
      continue;
    }
    const std::string copy = dst + "/" + c.name;
    EXPECT_EQ(test::ReadFile(copy), std::string("content of ") + c.name);
    EXPECT_EQ(test::StatOf(copy).st_mode & 07777, 0640u);
    EXPECT_EQ(test::StatOf(copy).st_mtim.tv_sec, 1'600'000'000);
    EXPECT_EQ(test::StatOf(copy).st_mtim.tv_nsec, 123);
    test::ExpectCompleteProgress(progress, static_cast<std::int64_t>(test::ReadFile(copy).size()));
    expected.erase(c.name);
    test::FolderState after = SnapshotOf(dst);
    after.erase(c.name);
    EXPECT_EQ(after, expected) << "nothing beside the copy changed, no stray file";
  }
}

// A double that breaks the copy by path breaks the relative one alike: its
// default goes through CopyFile.
TEST_F(CopyFileTest, TheRelativeCopyOfADoubleGoesThroughItsCopyFile) {
  test::WriteFile(src + "/f", "new");
  FaultyFileSystem disk;
  disk.calls().Fail(PosixCall::kOpenSource, EIO);
  int error = 0;
  const std::unique_ptr<Folder> from = disk.OpenFolder(src, error);
  const std::unique_ptr<Folder> to = disk.OpenFolder(dst, error);
  ASSERT_TRUE(from && to);
  EXPECT_EQ(disk.CopyFileAt(*from, *to, "f", {}, nullptr), EIO);
  EXPECT_EQ(disk.calls().Count(PosixCall::kOpenSource), 1);
  EXPECT_TRUE(SnapshotOf(dst).empty());
}

// Run by CopyAsOtherUser below, as an unprivileged user: the unnamed file
// is linked into place without the privilege a link of the descriptor
// itself needs.
TEST(DISABLED_CopyAsOtherUser, Child) {
  const std::optional<std::string> root = test::OtherUserArgument();
  if (!root) GTEST_SKIP() << "runs only as the child of CopyAsOtherUser.LinksUnnamedFilesWithoutPrivilege";
  test::ReportToParent("by path " + std::to_string(Default().CopyFile(*root + "/src/f", *root + "/dst/f", {}, nullptr)));
  int error = 0;
  const std::unique_ptr<Folder> from = Default().OpenFolder(*root + "/src", error);
  const std::unique_ptr<Folder> to = Default().OpenFolder(*root + "/dst", error);
  if (from && to) {
    test::ReportToParent("relative " + std::to_string(Default().CopyFileAt(*from, *to, "g", {}, nullptr)));
    test::ReportToParent("replacing " + std::to_string(Default().CopyFileAt(*from, *to, "f", {}, nullptr)));
  }
}

TEST(CopyAsOtherUser, LinksUnnamedFilesWithoutPrivilege) {
  TempFolder temp;
  test::MakeFolder(temp / "src");
  test::MakeFolder(temp / "dst");
  test::WriteFile(temp / "src/f", "one");
  test::WriteFile(temp / "src/g", "two");
  for (const std::string& path : {temp.path(), temp / "src", temp / "dst"}) ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  const test::OtherUserRun run = test::RunAsOtherUser("DISABLED_CopyAsOtherUser.Child", temp.path());
  if (!run.ran) GTEST_SKIP() << run.why_not;
  EXPECT_EQ(run.lines, (std::vector<std::string>{"by path 0", "relative 0", "replacing 0"}));
  EXPECT_EQ(test::ReadFile(temp / "dst/f"), "one");
  EXPECT_EQ(test::ReadFile(temp / "dst/g"), "two");
  EXPECT_EQ(SnapshotOf(temp / "dst").size(), 2u);
}

TEST_F(CopyFileTest, AMissingDestinationFolderFails) {
  test::WriteFile(src + "/f", "new");
  EXPECT_EQ(Default().CopyFile(src + "/f", dst + "/none/f", {}, nullptr), ENOENT);
  EXPECT_TRUE(SnapshotOf(dst).empty());
}

TEST_F(CopyFileTest, CancelLeavesTheOlderDestination) {
  // Four chunks of 16 KiB; the flag goes up before the copy, or from the
  // progress routine after chunk 1 or after the last chunk.
  const struct {
    const char* when;
    int cancel_at_call;  // 0: before the copy starts
  } cases[] = {{"before the start", 0}, {"after the first chunk", 1}, {"after the last chunk", 4}};
  test::WriteFile(src + "/f", test::Pattern(64 * 1024));
  PlaceOlderDestination("f");
  const test::FolderState before = SnapshotOf(dst);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    FaultyFileSystem disk;
    disk.calls().LimitTransfers(16 * 1024);
    std::atomic<std::int32_t> cancel{c.cancel_at_call == 0 ? 1 : 0};
    int calls = 0;
    const CopyProgress progress = [&](std::int64_t, std::int64_t) {
      if (++calls == c.cancel_at_call) cancel.store(1);
    };
    EXPECT_EQ(disk.CopyFile(src + "/f", dst + "/f", progress, &cancel), ECANCELED);
    EXPECT_EQ(calls, c.cancel_at_call);  // the flag is seen at the very next poll
    EXPECT_EQ(SnapshotOf(dst), before);
  }
}

TEST_F(CopyFileTest, AClearCancelFlagLetsTheCopyThrough) {
  test::WriteFile(src + "/f", "data");
  std::atomic<std::int32_t> cancel{0};
  EXPECT_EQ(Default().CopyFile(src + "/f", dst + "/f", {}, &cancel), 0);
  EXPECT_EQ(test::ReadFile(dst + "/f"), "data");
}

TEST_F(CopyFileTest, AFileWhoseSizeTheKernelDoesNotKnowIsReadToItsEnd) {
  // procfs files report a size of 0 and still hold text.
  const std::string source = "/proc/self/mountinfo";
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0 || info.st_size != 0) GTEST_SKIP() << "no procfs of that kind";
  ASSERT_EQ(Default().CopyFile(source, dst + "/f", {}, nullptr), 0);
  const std::string copy = test::ReadFile(dst + "/f");
  EXPECT_NE(copy.find(" / "), std::string::npos) << copy;  // the root mount's line
}

TEST_F(CopyFileTest, ASourceChangedFromTheProgressRoutineFailsWithEagain) {
  // The progress routine runs after a chunk and before the copy ends: a
  // change made there is a change made mid-copy, on a real file.
  const std::string path = src + "/f";
  const std::string content = test::Pattern(100'000);
  const struct {
    const char* story;
    std::function<void()> change;
  } changes[] = {
      {"appended to", [&] { test::WriteFile(path, content + "more"); }},
      {"truncated", [&] { ASSERT_EQ(::truncate(path.c_str(), 10), 0); }},
      {"rewritten in place, same size",
       [&] {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, "xyz", 3, 50'000), 3);
         ::close(fd);
       }},
  };
  for (const bool replacing : {false, true}) {
    for (const auto& change : changes) {
      SCOPED_TRACE(testing::Message() << (replacing ? "replacing: " : "new: ") << change.story);
      ::unlink((dst + "/f").c_str());
      if (replacing) PlaceOlderDestination("f");
      const test::FolderState before = SnapshotOf(dst);
      test::WriteFile(path, content);
      // An old time, so that a rewrite within the same clock tick still
      // moves the modification time.
      test::SetModificationTime(path, 1'600'000'000, 0);
      int calls = 0;
      const CopyProgress progress = [&](std::int64_t, std::int64_t) {
        if (++calls == 1) change.change();
      };
      EXPECT_EQ(Default().CopyFile(path, dst + "/f", progress, nullptr), EAGAIN);
      EXPECT_EQ(SnapshotOf(dst), before);
      // Quiet again: the next try copies it.
      ASSERT_EQ(Default().CopyFile(path, dst + "/f", {}, nullptr), 0);
      EXPECT_EQ(test::ReadFile(dst + "/f"), test::ReadFile(path));
    }
  }
}

// A sparse file of `size` bytes holding 4 KiB of data at each of `pieces`.
std::string MakeSparseFile(const std::string& path, std::int64_t size, const std::vector<std::int64_t>& pieces) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, size), 0);
  std::string expected(static_cast<std::size_t>(size), '\0');
  std::uint32_t seed = 1;
  for (const std::int64_t offset : pieces) {
    const std::string data = test::Pattern(4096, seed++);
    EXPECT_EQ(::pwrite(fd, data.data(), data.size(), offset), 4096);
    expected.replace(static_cast<std::size_t>(offset), data.size(), data);
  }
  ::close(fd);
  return expected;
}

TEST_F(CopyFileTest, HolesStayHoles) {
  constexpr std::int64_t kMiB = 1 << 20;
  const struct {
    const char* story;
    std::int64_t size;
    std::vector<std::int64_t> pieces;
  } cases[] = {
      {"data, holes between and at the end", 16 * kMiB, {0, 5 * kMiB, 9 * kMiB}},
      {"a hole first, data at the very end", 16 * kMiB, {16 * kMiB - 4096}},
      {"nothing but a hole", 16 * kMiB, {}},
      {"data past a chunk's length after a hole", 3 * static_cast<std::int64_t>(kCopyChunk),
       {2 * static_cast<std::int64_t>(kCopyChunk) + 8192}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.story);
    const std::string expected = MakeSparseFile(src + "/f", c.size, c.pieces);
    const struct stat source = test::StatOf(src + "/f");
    if (source.st_blocks * 512 >= c.size) GTEST_SKIP() << "this file system keeps no holes";
    ProgressLog progress;
    ASSERT_EQ(Default().CopyFile(src + "/f", dst + "/f", progress.Routine(), nullptr), 0);
    const struct stat copy = test::StatOf(dst + "/f");
    EXPECT_EQ(copy.st_size, c.size);
    EXPECT_LE(copy.st_blocks, source.st_blocks + 16) << "the holes were filled";
    EXPECT_TRUE(test::ReadFile(dst + "/f") == expected);
    test::ExpectCompleteProgress(progress, c.size);
    ::unlink((dst + "/f").c_str());
  }
}

TEST_F(CopyFileTest, HoleSearchThatFailsCopiesEverything) {
  // A file system that finds no holes after all (lseek refuses SEEK_DATA):
  // the file is copied whole, zeros included.
  const std::string expected = MakeSparseFile(src + "/f", 4 << 20, {1 << 20});
  FaultyFileSystem disk;
  disk.calls().Fail(PosixCall::kSeek, EINVAL, 0, 1);
  ProgressLog progress;
  ASSERT_EQ(disk.CopyFile(src + "/f", dst + "/f", progress.Routine(), nullptr), 0);
  EXPECT_TRUE(test::ReadFile(dst + "/f") == expected);
  test::ExpectCompleteProgress(progress, 4 << 20);
}

// `root` followed by folders of 200-byte names, made one by one relative to
// the one before, until the path is longer than `length`.
std::string MakeDeepFolder(const std::string& root, std::size_t length) {
  std::string path = root;
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_GE(fd, 0);
  for (int level = 0; path.size() <= length; ++level) {
    const std::string name = std::to_string(level) + std::string(200, 'd');
    EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(next, 0);
    ::close(fd);
    fd = next;
    path += "/" + name;
  }
  ::close(fd);
  return path;
}

// The content of a file however long its path, read by walking its folders
// one by one; "" when it is not there.
std::string ContentOfLong(const std::string& path) {
  int fd = ::open("/", O_RDONLY | O_DIRECTORY);
  std::size_t start = 1;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const int next = ::openat(fd, name.c_str(), end == std::string::npos ? O_RDONLY : O_RDONLY | O_DIRECTORY);
    ::close(fd);
    if (next < 0) return "";
    fd = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string content;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return content;
}

// The names in a folder however long its path, sorted.
std::vector<std::string> NamesInLong(const std::string& folder) {
  const std::size_t last = folder.rfind('/');
  AtPath at(RealPosixCalls(), folder);
  EXPECT_EQ(at.error(), 0);
  const int fd = ::openat(at.dirfd(), folder.substr(last + 1).c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_GE(fd, 0);
  DIR* dir = ::fdopendir(fd);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && !name.ends_with(std::string(200, 'd'))) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void WriteLong(const std::string& path, const std::string& content) {
  const std::size_t last = path.rfind('/');
  AtPath at(RealPosixCalls(), path);
  ASSERT_EQ(at.error(), 0);
  const int fd = ::openat(at.dirfd(), path.substr(last + 1).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
}

TEST_F(CopyFileTest, PathsLongerThanPathMaxCopy) {
  ASSERT_EQ(temp.path().front(), '/');
  const std::string deep_src = MakeDeepFolder(src, PATH_MAX + 100);
  const std::string deep_dst = MakeDeepFolder(dst, PATH_MAX + 100);
  const std::string content = test::Pattern(20'000);
  WriteLong(deep_src + "/f", content);
  const struct {
    const char* story;
    std::string source, destination;
  } cases[] = {
      {"a short source to a long destination", src + "/short", deep_dst + "/a"},
      {"a long source to a long destination", deep_src + "/f", deep_dst + "/b"},
      {"a long source over an older long destination", deep_src + "/f", deep_dst + "/a"},
      {"a long source to a short destination", deep_src + "/f", dst + "/c"},
  };
  test::WriteFile(src + "/short", content);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.story);
    ASSERT_GE(std::max(c.source.size(), c.destination.size()), std::size_t{PATH_MAX});
    ASSERT_EQ(Default().CopyFile(c.source, c.destination, {}, nullptr), 0);
    EXPECT_TRUE(ContentOfLong(c.destination) == content);
  }
  EXPECT_EQ(NamesInLong(deep_dst), (std::vector<std::string>{"a", "b"})) << "a stray file is left";

  // A folder missing on the way, or one that cannot be opened, fails with
  // the system's own error and makes nothing.
  EXPECT_EQ(Default().CopyFile(deep_src + "/f", deep_dst + "/none/x", {}, nullptr), ENOENT);
  EXPECT_EQ(Default().CopyFile(deep_src + "/none/f", deep_dst + "/x", {}, nullptr), ENOENT);
  FaultyFileSystem disk;
  disk.calls().Fail(PosixCall::kOpenFolder, EIO, 3, 1);
  EXPECT_EQ(disk.CopyFile(deep_src + "/f", deep_dst + "/x", {}, nullptr), EIO);
  EXPECT_EQ(ContentOfLong(deep_dst + "/x"), "");
}

}  // namespace
}  // namespace replivo::fs
