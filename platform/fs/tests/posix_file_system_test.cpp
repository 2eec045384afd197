// Directory search, attributes, times and folder creation of the POSIX
// backend, on a small folder holding one of each kind of entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/file_system_posix.h"
#include "platform/fs/posix_calls.h"
#include "platform/fs/posix_long_path.h"
#include "platform/fs/testing/deep_paths.h"
#include "platform/fs/file_system_wrapper.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::TempFolder;

// Checks the POSIX backend's listings, looks, times and error codes against real entries on disk.
// The fixture fills a fresh temporary folder before each of its tests, and Search drains one
// listing into a map that the tests compare whole. The fixture's tests go through the shared
// Default() file system, with PlainFolders put in where a test needs folders that hold just a
// path. KindCalls does the same for the answer of statfs, handed to a file system built for each
// case. The last two tests work as a pair: the parent prepares folders and starts the child as
// another user, then compares the lines it reports.
class PosixFileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(temp / "a.txt", "a");
    test::WriteFile(temp / ".hidden", "h");
    test::WriteFile(temp / "c:colon", "c");
    test::MakeFolder(temp / "sub");
    test::WriteFile(temp / "sub/inner", "i");
    // Link targets are relative to the folder holding the link, so they resolve wherever the
    // temporary folder lies. Nothing named "missing" is made here, which leaves the third link
    // dangling.
    ASSERT_EQ(::symlink("sub", (temp / "to_sub").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", (temp / "to_file").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (temp / "dangling").c_str()), 0);
    // A pipe is neither a folder nor a regular file. It shows that the folder attribute goes to
    // folders alone, and that opening one as a folder fails at once instead of waiting for a
    // writer.
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0644), 0);
  }

  // name -> is_directory, each name checked to come once.
  std::map<std::string, bool> Search(const std::string& folder) {
    std::map<std::string, bool> found;
    int error = 0;
    std::unique_ptr<DirectorySearch> search = Default().OpenSearch(folder, error);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which this function cannot
    // do, so the null case is left by hand on the next line.
    EXPECT_NE(search, nullptr) << folder << ": " << error;
    if (search == nullptr) return found;
    DirEntry entry;
    while (search->Next(entry)) {
      // emplace keeps the first entry and gives false for a name already there. Without this check
      // the map would silently swallow a name listed twice.
      EXPECT_TRUE(found.emplace(entry.name, entry.is_directory).second) << "twice: " << entry.name;
    }
    return found;
  }

  TempFolder temp;
};

// The kind is that of a link's target: to_sub counts as a folder, to_file and dangling do not.
// Comparing whole maps also catches an extra entry, such as sub's "inner", and a trailing slash
// must change nothing.
TEST_F(PosixFileSystemTest, ListsEveryEntryWithTheFolderAttributeFollowingLinks) {
  const std::map<std::string, bool> expected = {
      {".", true},   {"..", true},     {"a.txt", false},   {".hidden", false},  {"c:colon", false},
      {"sub", true}, {"to_sub", true}, {"to_file", false}, {"dangling", false}, {"pipe", false},
  };
  EXPECT_EQ(Search(temp.path()), expected);
  EXPECT_EQ(Search(temp.path() + "/"), expected);
}

// A folder whose entries take many reads of the kernel's listing: every
// entry comes once, with its kind, and the end stays the end.
TEST_F(PosixFileSystemTest, ListsAFolderTooBigForOneReadWhole) {
  test::MakeFolder(temp / "big");
  std::map<std::string, bool> expected = {{".", true}, {"..", true}};
  // Entries 0, 100, ... 2900 are folders, 30 among 2,970 files, so that both kinds are spread
  // through the listing. The names alone come to about 137,000 bytes.
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "entry-with-a-long-name-to-fill-the-buffer-" + std::to_string(i);
    if (i % 100 == 0) {
      test::MakeFolder(temp / ("big/" + name));
    } else {
      test::WriteFile(temp / ("big/" + name), "");
    }
    expected.emplace(name, i % 100 == 0);
  }
  EXPECT_EQ(Search(temp / "big"), expected);
  int error = 0;
  std::unique_ptr<DirectorySearch> search = Default().OpenSearch(temp / "big", error);
  ASSERT_NE(search, nullptr);
  DirEntry entry;
  // The entries were compared above; this second search is drained just to reach its end.
  while (search->Next(entry)) {
  }
  EXPECT_FALSE(search->Next(entry)) << "a search that ended gives nothing more";
  // Next gives false both at the end and on a failed read; Error() being 0 tells that this was the
  // end.
  EXPECT_EQ(search->Error(), 0);
}

TEST_F(PosixFileSystemTest, IdTellsFoldersApartAndSeesThroughLinks) {
  int error = 0;
  auto root = Default().OpenSearch(temp.path(), error);
  auto sub = Default().OpenSearch(temp / "sub", error);
  auto link = Default().OpenSearch(temp / "to_sub", error);
  ASSERT_TRUE(root && sub && link);
  EXPECT_EQ(sub->Id(), link->Id());
  EXPECT_FALSE(sub->Id() == root->Id());
  const struct stat info = test::StatOf(temp / "sub");
  // An inode number is unique within one file system only, so the id pairs it with the device
  // number.
  EXPECT_EQ(sub->Id(),
            (FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}));
}

TEST_F(PosixFileSystemTest, EmptyPathSearchesTheRootFolder) {
  int error = 0;
  auto empty = Default().OpenSearch("", error);
  auto root = Default().OpenSearch("/", error);
  ASSERT_TRUE(empty && root);
  EXPECT_EQ(empty->Id(), root->Id());
  // This compares the live root folder with itself, so an entry made or removed in it between the
  // two listings would break the equality.
  EXPECT_EQ(Search(""), Search("/"));
}

TEST_F(PosixFileSystemTest, FailuresGiveNoSearchAndTheErrorCode) {
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {"missing", ENOENT}, {"a.txt", ENOTDIR}, {"dangling", ENOENT}, {"pipe", ENOTDIR}, {"a.txt/x", ENOTDIR},
  };
  for (const auto& c : cases) {
    // Reset for each case, so that a code left by the case before cannot pass for this one's.
    int error = 0;
    EXPECT_EQ(Default().OpenSearch(temp / c.name, error), nullptr) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// A file system whose folders are the base's plain ones, which hold only
// their paths: the backend answers relative looks at them by the joined
// path, which must give the answer of its own folders.
struct PlainFolders final : FileSystemWrapper {
  using FileSystemWrapper::FileSystemWrapper;
  // The qualified call runs FileSystem's own version without virtual dispatch. An unqualified one
  // would call this override again without end.
  std::unique_ptr<Folder> OpenFolder(const std::string& path, int& error) override {
    return FileSystem::OpenFolder(path, error);
  }
};

// One table drives every way to ask about a path: Info, IsDirectoryAt, FolderExists, FileExists
// and InfoAt must agree on it. A trailing slash is fine after a folder, but "a.txt/" asks for a
// folder where a file stands and so counts as nothing there.
TEST_F(PosixFileSystemTest, WhatAPathIs) {
  const struct {
    std::string name;
    std::optional<bool> is_directory;  // nullopt: nothing there
  } cases[] = {
      {"a.txt", false},
      {"sub", true},
      {"sub/", true},
      {"to_sub", true},
      {"to_file", false},
      {"pipe", false},
      {"sub/inner", false},
      {"dangling", std::nullopt},
      {"missing", std::nullopt},
      {"a.txt/", std::nullopt},
      {"a.txt/x", std::nullopt},
  };
  // A known time, unlike that of the entries just made, so that a time read from the wrong entry
  // shows.
  test::SetModificationTime(temp / "a.txt", 1'234'567'890, 42);
  // Wraps the same Default(), so the two differ in the folders they open. The loop pairs each file
  // system with its own folder, and then Default() with the plain folder.
  PlainFolders plain(Default());
  int error = 0;
  const std::unique_ptr<Folder> folder = Default().OpenFolder(temp.path(), error);
  const std::unique_ptr<Folder> plain_folder = plain.OpenFolder(temp.path(), error);
  ASSERT_TRUE(folder && plain_folder);
  for (const auto& c : cases) {
    const std::string path = temp / c.name;
    const Look look = Default().Info(path);
    EXPECT_EQ(look.found(), c.is_directory.has_value()) << c.name;
    EXPECT_EQ(look.missing(), !c.is_directory.has_value()) << c.name << ": " << look.error;
    EXPECT_EQ(Default().IsDirectoryAt(path), c.is_directory) << c.name;
    // Comparing an optional with a bool is false for nullopt, so a path with nothing there must be
    // neither a folder nor a file.
    EXPECT_EQ(Default().FolderExists(path), c.is_directory == true) << c.name;
    EXPECT_EQ(Default().FileExists(path), c.is_directory == false) << c.name;
    // The relative forms answer as the look at the whole path does.
    for (const Look& relative : {Default().InfoAt(*folder, c.name), plain.InfoAt(*plain_folder, c.name),
                                 Default().InfoAt(*plain_folder, c.name)}) {
      EXPECT_EQ(relative.outcome, look.outcome) << c.name;
      EXPECT_EQ(relative.error, look.error) << c.name;
      // These lines run for missing paths too: a look that found nothing must still allow -> and
      // give the same values whichever way it was asked for.
      EXPECT_EQ(relative->is_directory, look->is_directory) << c.name;
      EXPECT_EQ(relative->last_write.seconds, look->last_write.seconds) << c.name;
      EXPECT_EQ(relative->last_write.nanoseconds, look->last_write.nanoseconds) << c.name;
      EXPECT_EQ(relative->size, look->size) << c.name;
    }
  }
  const Look through_link = Default().Info(temp / "to_file");
  ASSERT_TRUE(through_link);
  EXPECT_EQ(through_link->last_write.seconds, 1'234'567'890) << "a link gives its target's time";
  EXPECT_EQ(through_link->last_write.nanoseconds, 42);
  // The size, which tells the update pass a small file from a large one:
  // the target's through a link.
  test::WriteFile(temp / "a.txt", std::string(5000, 'a'));
  EXPECT_EQ(Default().Info(temp / "a.txt")->size, 5000);
  // The folder was opened before the file grew, so the relative look must read the size anew.
  EXPECT_EQ(Default().InfoAt(*folder, "to_file")->size, 5000);
}

// ENOENT and ENOTDIR prove that nothing is at the path, so they count as missing. ELOOP and
// ENAMETOOLONG say only that the lookup could not be finished, so they count as failed, and a
// caller must not take the path for absent.
TEST_F(PosixFileSystemTest, AFailedLookIsNotAMissingPath) {
  ASSERT_EQ(::symlink("loop_b", (temp / "loop_a").c_str()), 0);
  ASSERT_EQ(::symlink("loop_a", (temp / "loop_b").c_str()), 0);
  const struct {
    std::string name;
    int error;
    bool missing;
  } cases[] = {
      {"missing", ENOENT, true},
      {"missing/below", ENOENT, true},
      {"a.txt/below", ENOTDIR, true},
      {"loop_a", ELOOP, false},
      {"loop_a/below", ELOOP, false},
      {std::string(300, 'n'), ENAMETOOLONG, false},  // longer than any name may be
  };
  int error = 0;
  const std::unique_ptr<Folder> folder = Default().OpenFolder(temp.path(), error);
  ASSERT_NE(folder, nullptr);
  for (const auto& c : cases) {
    for (const Look& look : {Default().Info(temp / c.name), Default().InfoAt(*folder, c.name)}) {
      EXPECT_FALSE(look) << c.name;
      EXPECT_EQ(look.error, c.error) << c.name;
      EXPECT_EQ(look.missing(), c.missing) << c.name;
      EXPECT_EQ(look.failed(), !c.missing) << c.name;
      // The optional is empty for a missing path and a failed look alike. Code that must tell them
      // apart has to ask the Look before converting it.
      EXPECT_EQ(std::optional<PathInfo>(look), std::nullopt) << c.name;
    }
  }
}

TEST_F(PosixFileSystemTest, OpenFolderRefusesWhatIsNoFolder) {
  const struct {
    std::string name;
    int error;
  } cases[] = {{"missing", ENOENT}, {"a.txt", ENOTDIR}, {"pipe", ENOTDIR}, {"dangling", ENOENT}};
  PlainFolders plain(Default());
  for (const auto& c : cases) {
    // The cast gives both pointers one type, without which the list's element type could not be
    // deduced.
    for (FileSystem* disk : {&Default(), static_cast<FileSystem*>(&plain)}) {
      int error = 0;
      EXPECT_EQ(disk->OpenFolder(temp / c.name, error), nullptr) << c.name;
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
  int error = 0;
  const std::unique_ptr<Folder> through_link = Default().OpenFolder(temp / "to_sub", error);
  ASSERT_NE(through_link, nullptr);
  // The path keeps the link's name, not its target's, and gains a closing slash, so that a name
  // can be appended as it is.
  EXPECT_EQ(through_link->path(), temp / "to_sub/");
  EXPECT_TRUE(Default().InfoAt(*through_link, "inner"));
  const std::unique_ptr<Folder> root = Default().OpenFolder("", error);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->path(), "/");
  // Dropping the leading slash makes the name relative to the root folder: "/tmp/x" is asked for
  // as "tmp/x".
  EXPECT_TRUE(Default().InfoAt(*root, temp.path().substr(1))->is_directory);
}

TEST_F(PosixFileSystemTest, LastWriteTimeKeepsNanosecondsAndFollowsLinks) {
  test::SetModificationTime(temp / "a.txt", 1'234'567'890, 123'456'789);
  const std::optional<FileTime> time = Default().LastWriteTime(temp / "a.txt");
  ASSERT_TRUE(time.has_value());
  EXPECT_EQ(time->seconds, 1'234'567'890);
  EXPECT_EQ(time->nanoseconds, 123'456'789);

  const std::optional<FileTime> through_link = Default().LastWriteTime(temp / "to_file");
  ASSERT_TRUE(through_link.has_value());
  EXPECT_EQ(through_link->seconds, 1'234'567'890);

  // One day before 1970. The nanoseconds count forward from the second, so the time is 5 ns after
  // -86,400 and both parts must come back unchanged.
  test::SetModificationTime(temp / "sub", -86'400, 5);  // before 1970: the stamp code needs it as it is
  const std::optional<FileTime> old = Default().LastWriteTime(temp / "sub");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->seconds, -86'400);
  EXPECT_EQ(old->nanoseconds, 5);

  EXPECT_FALSE(Default().LastWriteTime(temp / "missing").has_value());
  EXPECT_FALSE(Default().LastWriteTime(temp / "dangling").has_value());
}

// MakeFolder returns an error code, 0 on success. EEXIST does not mean that a folder is there,
// since a file of that name gives it too, and a missing parent is reported, not made.
TEST_F(PosixFileSystemTest, MakeFolderCreatesOneLevelAndReportsEexist) {
  EXPECT_EQ(Default().MakeFolder(temp / "new"), 0);
  EXPECT_TRUE(Default().FolderExists(temp / "new"));
  EXPECT_EQ(Default().MakeFolder(temp / "new"), EEXIST);
  EXPECT_EQ(Default().MakeFolder(temp / "a.txt"), EEXIST);
  EXPECT_EQ(Default().MakeFolder(temp / "no/parent"), ENOENT);
}

// Past PATH_MAX: 20 folders of 240-byte names, about 4,900 bytes.
TEST_F(PosixFileSystemTest, PathsPastPathMaxAreListedLookedAtAndMade) {
  const std::string deep = test::MakeNestedFolders(temp.path(), std::string(240, 'n'), 20);
  ASSERT_GT(deep.size(), 4096u);
  // A single open of so long a path would fail with ENAMETOOLONG, so the helper for any length is
  // needed here.
  test::WriteFileAnyLength(deep + "/f.txt", "12345");

  const Look file = Default().Info(deep + "/f.txt");
  ASSERT_TRUE(file) << file.error;
  EXPECT_FALSE(file->is_directory);
  EXPECT_EQ(file->size, 5);
  EXPECT_TRUE(Default().Info(deep + "/missing").missing());
  EXPECT_TRUE(Default().Info(deep + "/f.txt/below").missing());
  EXPECT_TRUE(Default().FolderExists(deep + "/"));

  int error = 0;
  std::unique_ptr<DirectorySearch> search = Default().OpenSearch(deep + "/", error);
  ASSERT_NE(search, nullptr) << error;
  std::vector<std::string> names;
  for (DirEntry entry; search->Next(entry);) names.push_back(entry.name);
  EXPECT_EQ(search->Error(), 0);
  // The kernel lists entries in no promised order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "f.txt"}));

  const std::unique_ptr<Folder> folder = Default().OpenFolder(deep, error);
  ASSERT_NE(folder, nullptr) << error;
  EXPECT_EQ(Default().InfoAt(*folder, "f.txt")->size, 5);

  EXPECT_EQ(Default().MakeFolder(deep + "/new"), 0);
  EXPECT_EQ(Default().MakeFolder(deep + "/new"), EEXIST);
  // Three levels at once, starting from a folder that is already past the limit.
  EXPECT_EQ(Default().MakeFolders(deep + "/a/b/c"), 0);
  EXPECT_TRUE(Default().FolderExists(deep + "/a/b/c"));
  // A chain of new folders that crosses PATH_MAX on the way.
  const std::string half = test::MakeNestedFolders(temp.path(), std::string(240, 'h'), 10);
  std::string across = half;
  for (int level = 0; level < 10; ++level) across += "/" + std::string(240, 'x');
  // Guards the premise: a shorter path would let the test pass without crossing the limit.
  ASSERT_GT(across.size(), 4096u);
  EXPECT_EQ(Default().MakeFolders(across), 0);
  EXPECT_TRUE(Default().FolderExists(across));
}

// The real calls, but the file system statfs tells of has the type asked
// for (or the call fails).
class KindCalls final : public PosixCalls {
 public:
  // A negative type asks for the call to fail.
  explicit KindCalls(long type) : type_(type) {}
  // The real call fills in the structure and then the type alone is replaced. A failure is told as
  // the system does it, by errno and -1.
  int Fstatfs(int fd, struct statfs* info) override {
    if (type_ < 0) {
      errno = EIO;
      return -1;
    }
    const int result = PosixCalls::Fstatfs(fd, info);
    info->f_type = type_;
    return result;
  }

 private:
  const long type_;
};

// The last row fixes the fallback: when statfs fails, the folder counts as being on a local disk.
TEST(PosixDiskKindTest, NetworkAndFuseFileSystemsAreNotLocalDisks) {
  TempFolder temp;
  const struct {
    const char* kind;
    long type;
    bool local;
  } cases[] = {
      {"ext4", 0xef53, true},         {"tmpfs", 0x01021994, true}, {"vfat", 0x4d44, true},
      {"exFAT", 0x2011bab0, true},    {"NFS", 0x6969, false},      {"CIFS", 0xff534d42, false},
      {"SMB2", 0xfe534d42, false},    {"FUSE (sshfs)", 0x65735546, false},
      {"9P", 0x01021997, false},      {"statfs fails", -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Declared before the file system that is given it, so it is destroyed after it.
    KindCalls calls(c.type);
    const std::unique_ptr<FileSystem> disk = NewPosixFileSystem(calls);
    int error = 0;
    const std::unique_ptr<Folder> folder = disk->OpenFolder(temp.path(), error);
    ASSERT_NE(folder, nullptr) << error;
    EXPECT_EQ(disk->OnLocalDisk(*folder), c.local);
  }
  // The real folder of the tests lies on this machine.
  int error = 0;
  const std::unique_ptr<Folder> folder = Default().OpenFolder(temp.path(), error);
  ASSERT_NE(folder, nullptr) << error;
  EXPECT_TRUE(Default().OnLocalDisk(*folder));
}

TEST(AtPathTest, SplitsOnlyPathsPastPathMax) {
  const std::string short_path = "/tmp/some/file";
  const AtPath at_short(RealPosixCalls(), short_path);
  EXPECT_EQ(at_short.error(), 0);
  // A path that fits is passed on whole with AT_FDCWD, which makes an "at" call behave like the
  // plain one.
  EXPECT_EQ(at_short.dirfd(), AT_FDCWD);
  EXPECT_STREQ(at_short.name(), "/tmp/some/file");

  // A folder name longer than PATH_MAX can be reached by no piece; a last
  // name that long is the call's to refuse.
  const std::string one_name = "/" + std::string(5000, 'n');
  EXPECT_EQ(AtPath(RealPosixCalls(), one_name).error(), 0);
  EXPECT_EQ(Default().Info(one_name).error, ENAMETOOLONG);
  EXPECT_TRUE(Default().Info(one_name).failed());
  const std::string one_folder = "/" + std::string(5000, 'n') + "/x";
  EXPECT_EQ(AtPath(RealPosixCalls(), one_folder).error(), ENAMETOOLONG);

  // A missing folder on a long path: the open of its piece says why.
  std::string missing = "/nowhere";
  while (missing.size() < 5000) missing += "/" + std::string(200, 'm');
  const AtPath at_missing(RealPosixCalls(), missing);
  EXPECT_EQ(at_missing.error(), ENOENT);
  // The code met while splitting the path must reach the caller as it is, so that a long path with
  // a missing folder counts as missing, not as failed.
  EXPECT_TRUE(Default().Info(missing).missing());
}

// A folder only its owner may enter, looked into as another user: the look
// fails (EACCES), which is not "missing".
TEST(DISABLED_LookAsOtherUser, Child) {
  const std::optional<std::string> root = test::OtherUserArgument();
  // The DISABLED_ prefix keeps the test out of normal runs. If someone enables it by hand, there
  // is no folder argument and it skips.
  if (!root) GTEST_SKIP() << "runs only as the child of LookAsOtherUser.FailsWithoutPermission";
  for (const std::string name : {"/locked/file", "/locked/missing", "/open/missing"}) {
    const Look look = Default().Info(*root + name);
    // The parent compares these lines as exact text and in this order, so the format and the list
    // of names must change in both tests together.
    test::ReportToParent(name + " " + (look.found() ? "found" : look.missing() ? "missing" : "failed") + " " +
                         std::to_string(look.error));
  }
}

TEST(LookAsOtherUser, FailsWithoutPermission) {
  TempFolder temp;
  test::WriteFile(temp / "f", "");
  test::MakeFolder(temp / "locked");
  test::MakeFolder(temp / "open");
  test::WriteFile(temp / "locked/file", "x");
  // The other user has to pass through the temporary folder, or "open" would be refused as well as
  // "locked".
  ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((temp / "locked").c_str(), 0700), 0);
  const test::OtherUserRun run = test::RunAsOtherUser("DISABLED_LookAsOtherUser.Child", temp.path());
  if (!run.ran) GTEST_SKIP() << run.why_not;
  // Without search permission on "locked" the kernel refuses before it looks for the name, so an
  // existing file and a missing one give the same EACCES.
  EXPECT_EQ(run.lines, (std::vector<std::string>{"/locked/file failed " + std::to_string(EACCES),
                                                 "/locked/missing failed " + std::to_string(EACCES),
                                                 "/open/missing missing " + std::to_string(ENOENT)}));
}

}  // namespace
}  // namespace replivo::fs
