// The in-memory file system keeps the contract of the real backends: looks
// tell a missing path from a failed look, searches list what was made, the
// copy moves the bytes in chunks, keeps the source's time, honours its
// cancel flag and leaves the destination as it was on every failure, and
// all of it holds on several threads at once.
#include "platform/fs/testing/memory_file_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fs/tests/progress_log.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::MemoryFileSystem;
using test::Native;
using Verb = MemoryFileSystem::Verb;
using Progress = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The nanoseconds are not zero on purpose of the checks below: a copy that kept only whole seconds
// would fail them.
constexpr FileTime kSourceTime{1'600'000'000, 123'456'789};
// Differs from the source's time, so a destination that was wrongly given the source's time can be
// told from an untouched one.
constexpr FileTime kOlderTime{1'500'000'000, 0};

// ---- looks ------------------------------------------------------------------------------

struct LookCase {
  const char* what;
  const char* path;
  Look::Outcome outcome;
  // Expected in the look's error field, and 0 when something was found.
  int code;
  bool is_directory;
  // Compared only for a path that was found. The cases that find nothing hold -1 as a filler,
  // while a folder is expected to have size 0.
  std::int64_t size;
};

TEST(MemoryFileSystem, LooksTellWhatIsThereFromNothingFromAFailedLookAndInfoAtAgrees) {
  MemoryFileSystem disk;
  disk.AddFile(Native("/a/file.txt"), "abc", kSourceTime);
  disk.AddFolder(Native("/a/sub"));
  disk.AddFile(Native("/a/broken"), "x");
  // Set on the path, not on one form of the verb: the loop below expects the same code from Info
  // and from InfoAt.
  disk.Fail(Verb::kInfo, Native("/a/broken"), kIoCode);
  const LookCase cases[] = {
      {"a file", "/a/file.txt", Look::Outcome::kFound, 0, false, 3},
      {"a folder", "/a/sub", Look::Outcome::kFound, 0, true, 0},
      {"spelled loosely", "/a//sub/./../sub/", Look::Outcome::kFound, 0, true, 0},
      {"no such name", "/a/none", Look::Outcome::kMissing, test::kMissingFileCode, false, -1},
      {"a folder on the way missing", "/a/none/x", Look::Outcome::kMissing, test::kMissingFolderCode, false, -1},
      {"a file on the way", "/a/file.txt/x", Look::Outcome::kMissing, kNotFolderCode, false, -1},
      {"a failed look", "/a/broken", Look::Outcome::kFailed, kIoCode, false, -1},
  };
  int error = 0;
  const std::unique_ptr<Folder> folder = disk.OpenFolder(Native("/a"), error);
  ASSERT_NE(folder, nullptr) << error;
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the three characters "/a/", so each path in the table must start with them.
    // "/a/file.txt" becomes "file.txt", while the loosely spelled case becomes "/sub/./../sub/"
    // and must still be looked up below the open folder.
    const std::string relative = Native(c.path).substr(3);
    for (const Look& look : {disk.Info(Native(c.path)), disk.InfoAt(*folder, relative)}) {
      EXPECT_EQ(look.outcome, c.outcome);
      EXPECT_EQ(look.error, c.code);
      if (look.missing()) {
        // A file on the way counts as missing, yet its code is not one that IsNotFound accepts.
        // The two missing codes are.
        EXPECT_EQ(IsNotFound(look.error), c.code != kNotFolderCode);
      }
      // A missing or failed look has no details to read, so the last two columns are skipped for
      // it.
      if (!look) continue;
      EXPECT_EQ(look->is_directory, c.is_directory);
      EXPECT_EQ(look->size, c.size);
    }
  }
  EXPECT_EQ(disk.LastWriteTime(Native("/a/file.txt"))->nanoseconds, kSourceTime.nanoseconds);
  EXPECT_TRUE(disk.FolderExists(Native("/")));
  EXPECT_EQ(disk.OpenFolder(Native("/a/file.txt"), error), nullptr);
  EXPECT_EQ(error, kNotFolderCode);
}

TEST(MemoryFileSystem, TakesThePlatformsSeparators) {
  MemoryFileSystem disk;
  disk.AddFile(Native("/x/y.txt"), "y");
  EXPECT_TRUE(disk.FileExists("/x/y.txt"));
  // On POSIX the whole string is one odd name, which nobody made. On Windows it names the same
  // file as the line above.
  EXPECT_EQ(disk.FileExists("\\x\\y.txt"), test::kWindows) << "a backslash is part of a name on POSIX";
  EXPECT_EQ(disk.FileExists("/x/Y.txt"), false) << "names are compared byte for byte";
}

TEST(MemoryFileSystem, SearchListsTheDotsThenTheEntriesInTheOrderMadeAndKnowsEachFolder) {
  MemoryFileSystem disk;
  disk.AddFile(Native("/f/b.txt"), "b");
  disk.AddFolder(Native("/f/a"));
  disk.AddFile(Native("/f/c.txt"), "c");
  int error = 0;
  auto search = disk.OpenSearch(Native("/f/"), error);
  ASSERT_NE(search, nullptr);
  std::vector<std::pair<std::string, bool>> entries;
  // Next returns false at the end of the list and may do so for an error too, so Error is asked
  // afterwards to tell that the list is complete.
  for (DirEntry entry; search->Next(entry);) entries.emplace_back(entry.name, entry.is_directory);
  EXPECT_EQ(search->Error(), 0);
  // The order made is b.txt, a, c.txt. A sorted listing would put a first and fail.
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{
                         {".", true}, {"..", true}, {"b.txt", false}, {"a", true}, {"c.txt", false}}));

  // The identity belongs to the folder, not to the search or the spelling: "/f/" and "/f" must
  // agree, while the child and the parent must differ.
  const FolderId id = search->Id();
  EXPECT_EQ(disk.OpenSearch(Native("/f"), error)->Id(), id);
  EXPECT_FALSE(disk.OpenSearch(Native("/f/a"), error)->Id() == id);
  EXPECT_FALSE(disk.OpenSearch(Native("/"), error)->Id() == id);

  const struct {
    const char* path;
    int code;
  } refused[] = {{"/f/none", test::kMissingFileCode}, {"/f/b.txt", kNotFolderCode}, {"/f/a", EACCES}};
  // Set only now, because "/f/a" was opened successfully a few lines up and the result
  // dereferenced there.
  disk.Fail(Verb::kOpenSearch, Native("/f/a"), EACCES);
  for (const auto& c : refused) {
    // Cleared each time, so that a code left by the previous case cannot pass for this one.
    error = 0;
    EXPECT_EQ(disk.OpenSearch(Native(c.path), error), nullptr) << c.path;
    EXPECT_EQ(error, c.code) << c.path;
  }
  // One search that was listed, three for the identities and three refused. Refused calls are
  // counted as well.
  EXPECT_EQ(disk.Calls(Verb::kOpenSearch), 7);
}

TEST(MemoryFileSystem, MakeFolderMakesOneFolderAtTheClocksTime) {
  MemoryFileSystem disk;
  disk.AddFile(Native("/file"), "f");
  disk.AddFolder(Native("/there"));
  disk.Fail(Verb::kMakeFolder, Native("/refused"), EACCES);
  // Moves the clock after the first entries were added, so the new folder's time of kStart plus 60
  // seconds can only come from the moment MakeFolder ran.
  disk.Tick(60);
  // The last part and the way to it fail differently: a taken name gives kExistsCode, whether by a
  // file or a folder, a missing parent gives the missing folder code, and a file as parent gives
  // kNotFolderCode.
  const struct {
    const char* path;
    int code;
  } cases[] = {{"/new", 0},
               {"/there", kExistsCode},
               {"/file", kExistsCode},
               {"/", kExistsCode},
               {"/none/new", test::kMissingFolderCode},
               {"/file/new", kNotFolderCode},
               {"/refused", EACCES}};
  for (const auto& c : cases) {
    EXPECT_EQ(disk.MakeFolder(Native(c.path)), c.code) << c.path;
  }
  // Only "new/" has been added, so none of the refused calls left a folder behind. The listing is
  // sorted by name, not in the order made.
  EXPECT_EQ(disk.TreeOf(Native("/"), true), (std::vector<std::string>{"file", "new/", "there/"}));
  EXPECT_EQ(disk.TimeOf(Native("/new"))->seconds, MemoryFileSystem::kStart.seconds + 60);
}

TEST(MemoryFileSystem, SettingsVerbsReadAndReplaceInMemory) {
  MemoryFileSystem disk;
  // ReplaceFile creates the file but not its folder, as the "/none" case below shows, so the
  // folder has to be there first.
  disk.AddFolder(Native("/program"));
  const std::string settings = Native("/program/Setings.ini");
  int error = 0;
  EXPECT_EQ(disk.ReadWholeFile(settings, error), std::nullopt);
  EXPECT_TRUE(IsNotFound(error));
  EXPECT_EQ(disk.ReplaceFile(settings, "[path]\n"), 0);
  EXPECT_EQ(disk.ReadWholeFile(settings, error), "[path]\n");
  EXPECT_EQ(disk.ReplaceFile(Native("/program"), "x"), kIsFolderCode);
  EXPECT_EQ(disk.ReplaceFile(Native("/none/Setings.ini"), "x"), test::kMissingFolderCode);
  disk.Fail(Verb::kReplaceFile, settings, kIoCode);
  EXPECT_EQ(disk.ReplaceFile(settings, "lost"), kIoCode);
  // The refused write of "lost" must leave the earlier text whole.
  EXPECT_EQ(disk.ContentOf(settings), "[path]\n");

  // The small read: up to its limit, and a file only.
  EXPECT_EQ(disk.ReadSmallFile(settings, 7, error), "[path]\n");
  // The text "[path]\n" is seven bytes long. A limit of 7 still reads it and a limit of 6 refuses
  // it, giving no shortened text.
  EXPECT_EQ(disk.ReadSmallFile(settings, 6, error), std::nullopt);
  EXPECT_EQ(error, kTooLargeCode);
  EXPECT_EQ(disk.ReadSmallFile(Native("/program"), 100, error), std::nullopt);
  EXPECT_EQ(error, kIsFolderCode);
  EXPECT_EQ(disk.ReadSmallFile(Native("/none/Setings.ini"), 100, error), std::nullopt);
  EXPECT_EQ(error, test::kMissingFolderCode);
  // The user's settings folder, made with its parents; a file in its way
  // is the failing folder's error.
  EXPECT_EQ(disk.MakeSettingsFolder(Native("/home/u/.config/replivo")), 0);
  EXPECT_TRUE(disk.Exists(Native("/home/u/.config/replivo")));
  EXPECT_EQ(disk.MakeSettingsFolder(Native("/program/Setings.ini/replivo")), kNotFolderCode);
}

// ---- the copy ---------------------------------------------------------------------------

TEST(MemoryFileSystemCopy, MovesTheBytesInChunksAndKeepsTheSourcesTime) {
  // Runs twice, since replacing a file and creating one must end in the same content and time.
  for (const bool older_copy : {false, true}) {
    SCOPED_TRACE(older_copy ? "over an older copy" : "a new file");
    MemoryFileSystem disk;
    disk.SetChunkSize(4);
    disk.AddFile(Native("/src/f"), "0123456789", kSourceTime);
    disk.AddFile(Native("/src/empty"), "", kSourceTime);
    disk.AddFolder(Native("/dst"));
    if (older_copy) disk.AddFile(Native("/dst/f"), "old", kOlderTime);

    test::ProgressLog log;
    EXPECT_EQ(disk.CopyFile(Native("/src/f"), Native("/dst/f"), log.Routine(), nullptr), 0);
    // Pairs of total and copied bytes. Ten bytes in chunks of four make reports at 4, 8 and 10,
    // the last chunk being only two bytes long.
    EXPECT_EQ(log.calls, (Progress{{10, 4}, {10, 8}, {10, 10}}));
    EXPECT_EQ(disk.ContentOf(Native("/dst/f")), "0123456789");
    EXPECT_EQ(disk.TimeOf(Native("/dst/f"))->seconds, kSourceTime.seconds);
    EXPECT_EQ(disk.TimeOf(Native("/dst/f"))->nanoseconds, kSourceTime.nanoseconds);
    EXPECT_EQ(disk.ContentOf(Native("/src/f")), "0123456789");

    // Relative to open folders, as the pass copies: the same.
    int error = 0;
    const auto from = disk.OpenFolder(Native("/src"), error);
    const auto to = disk.OpenFolder(Native("/dst"), error);
    test::ProgressLog none;
    EXPECT_EQ(disk.CopyFileAt(*from, *to, "empty", none.Routine(), nullptr), 0);
    EXPECT_TRUE(none.calls.empty()) << "an empty file has no chunk";
    EXPECT_EQ(disk.ContentOf(Native("/dst/empty")), "");
    EXPECT_EQ(disk.TimeOf(Native("/dst/empty"))->seconds, kSourceTime.seconds);
    // The relative copy counts under the same verb as the plain one.
    EXPECT_EQ(disk.Calls(Verb::kCopyFile), 2);
  }
}

struct CopyFailureCase {
  const char* what;
  const char* source;
  const char* destination;
  int code;
  // Pairs of total and copied bytes expected before the failure. An empty list means the copy had
  // to fail before its first chunk was reported.
  Progress progress;
  // Breaks the disk before the copy; may act from the copy's progress.
  std::function<void(MemoryFileSystem&, std::atomic<std::int32_t>& cancel, std::function<void()>& during)> set_up;
};

// Found by GoogleTest when it prints a parameter, so a failing case shows its name instead of raw
// bytes.
void PrintTo(const CopyFailureCase& c, std::ostream* out) { *out << c.what; }

// The flag says whether an older copy lies at the destination. Combined with the ten cases it
// gives twenty tests.
class MemoryFileSystemCopyFailure : public ::testing::TestWithParam<std::tuple<CopyFailureCase, bool>> {};

TEST_P(MemoryFileSystemCopyFailure, LeavesTheDestinationAsItWas) {
  const auto& [c, older_copy] = GetParam();
  MemoryFileSystem disk;
  disk.SetChunkSize(4);
  disk.AddFile(Native("/src/f"), "0123456789", kSourceTime);
  disk.AddFolder(Native("/src/folder"));
  disk.AddFolder(Native("/dst/folder"));
  if (older_copy) disk.AddFile(Native("/dst/f"), "old", kOlderTime);
  std::atomic<std::int32_t> cancel{0};
  // Declared before the progress routine, which refers to it, and filled by set_up if the case
  // acts during the copy. Otherwise it stays empty and is not called.
  std::function<void()> during;
  if (c.set_up) c.set_up(disk, cancel, during);
  // Taken after set_up, so it shows the destination as the copy itself finds it.
  const std::vector<std::string> before = disk.TreeOf(Native("/dst"), true);

  Progress progress;
  // Notes the report before acting on it, so the report that raises the cancel flag is still in
  // the list.
  const CopyProgress routine = [&](std::int64_t total, std::int64_t copied) {
    progress.emplace_back(total, copied);
    if (during) during();
  };
  EXPECT_EQ(disk.CopyFile(Native(c.source), Native(c.destination), routine, &cancel), c.code);

  EXPECT_EQ(progress, c.progress);
  // Catches a partial or temporary file left in the folder. An older copy keeps its name even if
  // overwritten, so its content and time are checked separately below.
  EXPECT_EQ(disk.TreeOf(Native("/dst"), true), before);
  if (older_copy) {
    EXPECT_EQ(disk.ContentOf(Native("/dst/f")), "old");
    EXPECT_EQ(disk.TimeOf(Native("/dst/f"))->seconds, kOlderTime.seconds);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MemoryFileSystemCopyFailure,
    ::testing::Combine(
        ::testing::Values(
            CopyFailureCase{"source_missing", "/src/none", "/dst/f", test::kMissingFileCode, {}, nullptr},
            CopyFailureCase{"source_a_folder", "/src/folder", "/dst/f", kIsFolderCode, {}, nullptr},
            CopyFailureCase{"destination_a_folder", "/src/f", "/dst/folder", kIsFolderCode, {}, nullptr},
            CopyFailureCase{"destination_folder_missing", "/src/f", "/dst/none/f", test::kMissingFolderCode, {},
                            nullptr},
            CopyFailureCase{"fault_at_the_source", "/src/f", "/dst/f", ENOSPC, {},
                            [](MemoryFileSystem& disk, auto&, auto&) {
                              disk.Fail(Verb::kCopyFile, Native("/src/f"), ENOSPC);
                            }},
            CopyFailureCase{"fault_midway_at_the_destination", "/src/f", "/dst/f", ENOSPC, {{10, 4}, {10, 6}},
                            [](MemoryFileSystem& disk, auto&, auto&) {
                              // The limit of 6 falls inside the second chunk, so the copy reports
                              // 4, then 6 instead of 8, and then fails.
                              disk.FailCopyAfter(Native("/dst/f"), 6, ENOSPC);
                            }},
            CopyFailureCase{"fault_after_the_last_byte", "/src/f", "/dst/f", kIoCode, {{10, 4}, {10, 8}, {10, 10}},
                            [](MemoryFileSystem& disk, auto&, auto&) {
                              // All ten bytes have been reported when this fault comes. The
                              // destination must still be unchanged, so writing the last byte may
                              // not be what replaces the older copy.
                              disk.FailCopyAfter(Native("/dst/f"), 10, kIoCode);
                            }},
            CopyFailureCase{"cancelled_before", "/src/f", "/dst/f", kCancelledCode, {},
                            [](MemoryFileSystem&, std::atomic<std::int32_t>& cancel, auto&) { cancel = 1; }},
            CopyFailureCase{"cancelled_during", "/src/f", "/dst/f", kCancelledCode, {{10, 4}},
                            [](MemoryFileSystem&, std::atomic<std::int32_t>& cancel, std::function<void()>& during) {
                              // Raises the flag from the first report, at 4 of 10 bytes. The copy
                              // must notice it before the next chunk, as no second report is
                              // expected.
                              during = [&cancel] { cancel = 1; };
                            }},
            CopyFailureCase{"source_written_during", "/src/f", "/dst/f", kSourceChangedCode,
                            {{10, 4}, {10, 8}, {10, 10}},
                            [](MemoryFileSystem& disk, auto&, std::function<void()>& during) {
                              // Writes the same bytes with the same time, so comparing size,
                              // content or time would not reveal the change. It runs inside the
                              // progress routine, so the disk must accept calls from there while a
                              // copy is under way.
                              during = [&disk] { disk.AddFile(Native("/src/f"), "0123456789", kSourceTime); };
                            }}),
        ::testing::Bool()),
    [](const auto& info) {
      // GoogleTest needs unique names made of letters, digits and underscores, which is why the
      // cases are named with underscores. One result is "cancelled_during_over_older".
      return std::string(std::get<0>(info.param).what) + (std::get<1>(info.param) ? "_over_older" : "_new");
    });

// ---- threads ----------------------------------------------------------------------------

// Eight threads copy, make folders and look at once, as the pass does, while
// a ninth keeps writing files of its own.
TEST(ThreadedMemoryFileSystem, CopiesMakesFoldersAndLooksFromManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kFiles = 40;
  MemoryFileSystem disk;
  // Splits each file of 100 bytes into seven chunks, six of 16 and one of 4, which gives the
  // threads more points at which to interleave.
  disk.SetChunkSize(16);
  // The pattern is seeded with the file's number, so bytes that ended up in the wrong file are
  // noticed at the end.
  for (int i = 0; i < kFiles; ++i) disk.AddFile(Native("/src/f" + std::to_string(i)), test::Pattern(100, i));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Reuses 50 names, so the disk does not grow without bound while the loop runs, and stays
    // outside "/src" and "/dst" so that it changes no file being copied.
    for (int i = 0; !done.load(); ++i) disk.AddFile(Native("/other/w" + std::to_string(i % 50)), "w");
  });
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, because the loop variable moves on while the threads
    // run. The rest is shared by reference and outlives them.
    threads.emplace_back([&, t] {
      const std::string folder = Native("/dst/t" + std::to_string(t));
      // Nobody has made "/dst" beforehand, so the threads may race to create it. Losing that race
      // must not count as a failure.
      if (disk.MakeFolders(folder) != 0) ++failures;
      for (int i = 0; i < kFiles; ++i) {
        const std::string name = "/f" + std::to_string(i);
        if (disk.CopyFile(Native("/src") + Native(name), folder + Native(name), nullptr, nullptr) != 0) ++failures;
        if (!disk.FileExists(folder + Native(name))) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Must come after the copying threads are joined, so that the writer disturbs them to the end,
  // and before the writer is joined, as it loops until it sees the flag.
  done = true;
  writer.join();

  EXPECT_EQ(failures.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(disk.ContentOf(Native("/dst/t" + std::to_string(t) + "/f" + std::to_string(i))),
                test::Pattern(100, i));
    }
  }
  // Eight threads with 40 files each make 320 copies. A lower number would mean that counts were
  // lost between threads.
  EXPECT_EQ(disk.Calls(Verb::kCopyFile), kThreads * kFiles);
}

}  // namespace
}  // namespace replivo::fs
