// The inventory taken at construction: walk order, what is listed, what is
// left out, the folders that cannot be listed, and the walks that must not
// go on forever or stop short (deep trees, long paths).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tests/cut_short_search.h"
#include "engine/tests/fact_log.h"
#include "engine/tests/scripted_disk.h"
#include "engine/update_core.h"
#include "platform/fs/testing/temp_folder.h"
#include "platform/fs/testing/deep_paths.h"

namespace replivo {
namespace {

using fs::test::MakeFolders;
using fs::test::MakeLink;
using fs::test::TempFolder;
using fs::test::WriteFile;
using test::SortedDisk;
using Unread = std::vector<std::pair<std::string, int>>;

std::vector<std::string> AllOf(const PathList& list) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < list.Count(); ++i) paths.push_back(list.At(i));
  return paths;
}

std::vector<std::string> Under(const std::string& prefix, const std::vector<std::string>& relative) {
  std::vector<std::string> paths;
  for (const std::string& r : relative) paths.push_back(prefix + r);
  return paths;
}

// A user's folder with files at three levels, a hidden file, empty folders
// (one of them nested), and names whose byte order is not the order a
// person would choose: capitals before small letters, "a" before "a.txt"
// before "a_b", a byte above 0x7f last.
void BuildMixedTree(const std::string& root) {
  WriteFile(root + "/x.txt", "x");
  WriteFile(root + "/c.txt", "c");
  WriteFile(root + "/.hidden", "h");
  WriteFile(root + "/B/y.txt", "y");
  WriteFile(root + "/B/C/z.txt", "z");
  WriteFile(root + "/a/in-a", "1");
  WriteFile(root + "/a.txt", "2");
  WriteFile(root + "/a_b/in-a_b", "3");
  WriteFile(root + "/\xc3\xa9t\xc3\xa9", "4");
  MakeFolders(root + "/D");
  MakeFolders(root + "/E/F");
}

const std::vector<std::string> kMixedTreeOrder = {
    ".hidden", "B/C/z.txt", "B/y.txt", "a/in-a", "a.txt", "a_b/in-a_b", "c.txt", "x.txt", "\xc3\xa9t\xc3\xa9"};

struct OrderCase {
  const char* what;
  bool through_descending_disk;  // the file system hands the entries out backwards
  bool trailing_separator;
};

class WalkOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WalkOrder, IsDepthFirstInNameOrderWhateverTheFileSystemsOrder) {
  const OrderCase& c = GetParam();
  TempFolder tree;
  BuildMixedTree(tree / "A");
  SortedDisk descending(/*descending=*/true);
  fs::FileSystem& disk = c.through_descending_disk ? static_cast<fs::FileSystem&>(descending) : fs::Default();
  const std::string root = c.trailing_separator ? tree / "A/" : tree / "A";
  UpdateCore engine(root, tree / "dest", disk);
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "A/", kMixedTreeOrder));
  EXPECT_EQ(engine.SourceRoot(), root) << "the root is kept as given";
  EXPECT_EQ(engine.DestFileCount(), 0u);
  EXPECT_TRUE(engine.UnreadFolders().empty());
}

INSTANTIATE_TEST_SUITE_P(Trees, WalkOrder,
                         ::testing::Values(OrderCase{"real_disk", false, false},
                                           OrderCase{"descending_disk", true, false},
                                           OrderCase{"trailing_separator", false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Walk, TreeOfEmptyFoldersListsNothingAndSucceeds) {
  TempFolder tree;
  MakeFolders(tree / "src/a/b");
  MakeFolders(tree / "src/c");
  WriteFile(tree / "dest/old.txt", "old");
  UpdateCore engine(tree / "src", tree / "dest");
  EXPECT_EQ(engine.SourceFiles().Count(), 0u);
  // The destination is counted once the source root could be listed.
  EXPECT_EQ(engine.DestFileCount(), 1u);
}

struct FailedWalkCase {
  const char* what;
  std::function<void(const TempFolder&, SortedDisk&)> prepare;
  int recorded;  // the root's error code in UnreadFolders; 0: none
};

class FailedSourceWalk : public ::testing::TestWithParam<FailedWalkCase> {};

TEST_P(FailedSourceWalk, LeavesTheListEmptyTheDestinationUncountedAndStillCreatesItsLastFolder) {
  TempFolder tree;
  SortedDisk disk;
  GetParam().prepare(tree, disk);
  WriteFile(tree / "old/kept.txt", "kept");
  {
    UpdateCore engine(tree / "src", tree / "old", disk);
    EXPECT_EQ(engine.SourceFiles().Count(), 0u);
    EXPECT_EQ(engine.DestFileCount(), 0u) << "the destination holds a file, but is not walked";
    const int code = GetParam().recorded;
    const Unread expected = code == 0 ? Unread{} : Unread{{tree / "src", code}};
    EXPECT_EQ(engine.UnreadFolders(), expected);
  }
  UpdateCore engine(tree / "src", tree / "new", disk);
  EXPECT_TRUE(fs::Default().FolderExists(tree / "new"));
  // Only the destination's own folder is made: below a missing one (a stick
  // that is not mounted) nothing at all.
  UpdateCore unmounted(tree / "src", tree / "stick/Photos", disk);
  EXPECT_FALSE(fs::Default().FolderExists(tree / "stick"));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FailedSourceWalk,
    ::testing::Values(FailedWalkCase{"missing", [](const TempFolder&, SortedDisk&) {}, ENOENT},
                      FailedWalkCase{"a_file", [](const TempFolder& t, SortedDisk&) { WriteFile(t / "src", "f"); },
                                     ENOTDIR},
                      FailedWalkCase{"unreadable",
                                     [](const TempFolder& t, SortedDisk& disk) {
                                       WriteFile(t / "src/a.txt", "a");
                                       disk.unreadable.insert(t / "src/");
                                     },
                                     EACCES},
                      // Listed, but empty: nothing failed, nothing to record.
                      FailedWalkCase{"no_entry_at_all",
                                     [](const TempFolder& t, SortedDisk& disk) {
                                       WriteFile(t / "src/a.txt", "a");
                                       disk.without_entries.insert(t / "src/");
                                     },
                                     0}),
    [](const auto& info) { return std::string(info.param.what); });

// The root folder stands in for the empty root: its search is answered from
// a small folder, so the walk does not go over the whole machine.
class RootFromFolder final : public SortedDisk {
 public:
  explicit RootFromFolder(std::string folder) : folder_(std::move(folder)) {}

  std::vector<std::string> Opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    {
      std::lock_guard lock(mutex_);  // the destination is counted on a thread of its own
      opened_.push_back(folder);
    }
    return SortedDisk::OpenSearch(folder == "/" ? folder_ : folder, error);
  }

 private:
  std::string folder_;
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

TEST(Walk, EmptyRootWalksTheRootFolderWithALoneSeparatorPrefix) {
  TempFolder tree;
  WriteFile(tree / "root/x.txt", "x");
  WriteFile(tree / "root/y.txt", "y");
  RootFromFolder disk(tree / "root/");
  UpdateCore engine("", tree / "dest", disk);
  EXPECT_EQ(engine.SourceRoot(), "");
  EXPECT_EQ(AllOf(engine.SourceFiles()), (std::vector<std::string>{"/x.txt", "/y.txt"}));
  const std::vector<std::string> opened = disk.Opened();
  EXPECT_NE(std::find(opened.begin(), opened.end(), "/"), opened.end()) << "the source walk opens the lone separator";
}

TEST(Walk, NeverEntersAFolderAlreadyOnItsPathButWalksOtherLinks) {
  TempFolder tree;
  WriteFile(tree / "A/x.txt", "x");
  WriteFile(tree / "A/sub/y.txt", "y");
  MakeLink("..", tree / "A/sub/up");   // back to A
  MakeLink(".", tree / "A/sub/self");  // to sub itself
  MakeLink("sub", tree / "A/twin");    // a second way into sub: walked
  UpdateCore engine(tree / "A", tree / "A/sub/up/dest");
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "A/", {"sub/y.txt", "twin/y.txt", "x.txt"}));
  // The destination's count does not loop either: the same tree, as seen
  // from a destination that holds it.
  UpdateCore counted(tree / "A/sub", tree / "A");
  EXPECT_EQ(counted.DestFileCount(), 3u);
}

TEST(Walk, ListsALinkToAFileAndADanglingLinkAsFiles) {
  TempFolder tree;
  WriteFile(tree / "A/x.txt", "x");
  MakeLink("x.txt", tree / "A/to-x");
  MakeLink("nowhere", tree / "A/dangling");
  UpdateCore engine(tree / "A", tree / "dest");
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "A/", {"dangling", "to-x", "x.txt"}));
}

// The destination root spelled in different ways, each naming the folder
// "backup" inside the source.
struct InsideCase {
  const char* what;
  std::string dest;  // relative to the temporary folder
};

class DestinationInsideSource : public ::testing::TestWithParam<InsideCase> {};

TEST_P(DestinationInsideSource, IsLeftOutOfTheSourceWalk) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "src/sub/b.txt", "b");
  MakeFolders(tree / "src/backup");
  MakeLink(tree / "src/backup", tree / "link-to-backup");
  const std::string dest = tree / GetParam().dest;
  for (int run = 0; run < 2; ++run) {
    UpdateCore engine(tree / "src", dest);
    EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "src/", {"a.txt", "sub/b.txt"})) << "run " << run;
    UpdateFacts unheard;
    engine.Run(unheard);
  }
  // Two runs, and the backup holds the source once, not itself.
  EXPECT_EQ(fs::test::TreeOf(tree / "src/backup"), (std::vector<std::string>{"a.txt", "sub/b.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Spellings, DestinationInsideSource,
                         ::testing::Values(InsideCase{"plain", "src/backup"},
                                           InsideCase{"trailing_separator", "src/backup/"},
                                           InsideCase{"dot_and_doubled_separator", "src/./sub/..//backup"},
                                           InsideCase{"link", "link-to-backup"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Walk, DestinationCreatedInsideTheSourceIsLeftOutToo) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  UpdateCore engine(tree / "src", tree / "src/new/backup");
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "src/", {"a.txt"}));
}

TEST(Walk, SourceEqualToDestinationIsWalkedAndCopiesNothing) {
  TempFolder tree;
  WriteFile(tree / "same/a.txt", "a");
  const std::int64_t before = fs::test::MtimeNs(tree / "same/a.txt");
  test::FactLog log;
  UpdateCore engine(tree / "same", tree / "same/");
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "same/", {"a.txt"}));
  engine.Run(log);
  EXPECT_EQ(log.Lines("not-newer"), (std::vector<std::string>{"not-newer a.txt left 1"}));
  EXPECT_EQ(fs::test::MtimeNs(tree / "same/a.txt"), before);
  EXPECT_EQ(fs::test::TreeOf(tree / "same"), (std::vector<std::string>{"a.txt"}));
}

TEST(Walk, DestinationCountHoldsEveryDestinationFile) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "dest/only-here.txt", "o");
  WriteFile(tree / "dest/sub/deep.txt", "d");
  WriteFile(tree / "dest/sub/deeper/a.txt", "d");
  MakeLink("only-here.txt", tree / "dest/link");
  MakeFolders(tree / "dest/empty");
  UpdateCore engine(tree / "src", tree / "dest");
  EXPECT_EQ(engine.DestFileCount(), 4u);
}

// Searches of chosen folders fail with a chosen code, or hand out their
// entries and then fail; every search is noted. Thread-safe, as the
// destination is counted beside the source walk.
class ListingFaults final : public fs::FileSystemWrapper {
 public:
  ListingFaults() : FileSystemWrapper(fs::Default()) {}

  std::map<std::string, int> refused;   // folder as the walk spells it (with separator) -> code
  std::map<std::string, int> cut_short;  // listed, then this code instead of the end

  std::vector<std::string> Searched() const {
    std::lock_guard lock(mutex_);
    return searched_;
  }
  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    {
      std::lock_guard lock(mutex_);
      searched_.push_back(folder);
    }
    if (auto it = refused.find(folder); it != refused.end()) {
      error = it->second;
      return nullptr;
    }
    auto inner = target().OpenSearch(folder, error);
    auto it = cut_short.find(folder);
    if (!inner || it == cut_short.end()) return inner;
    return std::make_unique<test::CutShortSearch>(std::move(inner), it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> searched_;
};

// src/a.txt, src/b/ (b1.txt, c/c1.txt), src/d.txt, src/e/e1.txt, src/f.txt
void BuildLettersTree(const std::string& src) {
  WriteFile(src + "/a.txt", "a");
  WriteFile(src + "/b/b1.txt", "b");
  WriteFile(src + "/b/c/c1.txt", "c");
  WriteFile(src + "/d.txt", "d");
  WriteFile(src + "/e/e1.txt", "e");
  WriteFile(src + "/f.txt", "f");
}

struct UnreadCase {
  const char* what;
  std::map<std::string, int> refused, cut_short;  // relative to src, "" for the root
  std::vector<std::string> listed;                // relative to src
  std::vector<std::pair<std::string, int>> unread;  // relative to the temporary folder
};

class UnreadFolders : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadFolders, AreRecordedInWalkOrderAndReportedRightAfterStart) {
  const UnreadCase& c = GetParam();
  TempFolder tree;
  BuildLettersTree(tree / "src");
  WriteFile(tree / "dest/x/kept.txt", "k");
  ListingFaults disk;
  for (const auto& [folder, code] : c.refused) disk.refused[tree / "src/" + folder] = code;
  for (const auto& [folder, code] : c.cut_short) disk.cut_short[tree / "src/" + folder] = code;
  // The destination walk only counts: a folder it cannot list is no error.
  disk.refused[tree / "dest/x/"] = EACCES;

  test::FactLog log;
  UpdateCore engine(tree / "src", tree / "dest", disk);
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "src/", c.listed));
  Unread expected;
  for (const auto& [folder, code] : c.unread) expected.emplace_back(tree / folder, code);
  EXPECT_EQ(engine.UnreadFolders(), expected);

  engine.Run(log);
  // The start, then each unread folder, then the first file.
  std::vector<std::string> head;
  for (const std::string& line : log.lines) {
    if (line.starts_with("file ") || line.starts_with("end ")) break;
    head.push_back(line);
  }
  std::vector<std::string> expected_head = {"start"};
  for (const auto& [folder, code] : expected) {
    expected_head.push_back("unread " + std::to_string(code) + " " + folder);
  }
  EXPECT_EQ(head, expected_head);
  EXPECT_EQ(log.Lines("unread").size(), expected.size()) << "and no other unread folder";
  ASSERT_TRUE(log.totals);
  EXPECT_EQ(log.totals->failed, 0u);
  EXPECT_EQ(log.totals->unread_folders, expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnreadFolders,
    ::testing::Values(
        UnreadCase{"none", {}, {}, {"a.txt", "b/b1.txt", "b/c/c1.txt", "d.txt", "e/e1.txt", "f.txt"}, {}},
        UnreadCase{"one_sub_folder", {{"b/", EACCES}}, {}, {"a.txt", "d.txt", "e/e1.txt", "f.txt"}, {{"src/b", EACCES}}},
        UnreadCase{"nested_and_later_in_walk_order",
                   {{"e/", EIO}, {"b/c/", EACCES}},
                   {},
                   {"a.txt", "b/b1.txt", "d.txt", "f.txt"},
                   {{"src/b/c", EACCES}, {"src/e", EIO}}},
        UnreadCase{"listing_cut_short_keeps_what_it_read",
                   {},
                   {{"b/", EIO}},
                   {"a.txt", "b/b1.txt", "b/c/c1.txt", "d.txt", "e/e1.txt", "f.txt"},
                   {{"src/b", EIO}}},
        UnreadCase{"root", {{"", EACCES}}, {}, {}, {{"src", EACCES}}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(UnreadFolders, TheRootIsRecordedAsGiven) {
  TempFolder tree;
  ListingFaults disk;
  disk.refused[tree / "src/"] = EACCES;
  UpdateCore engine(tree / "src/", tree / "dest", disk);
  EXPECT_EQ(engine.UnreadFolders(), (Unread{{tree / "src/", EACCES}}));
}

TEST(UnreadFolders, AWalkCancelledByTheFileSystemRecordsNothingMore) {
  // A file-system layer being shut down refuses every listing from some
  // point on with ECANCELED: the walk ends there, and neither that refusal
  // nor the failures it would have met later are recorded.
  for (const bool cut_while_listing : {false, true}) {
    TempFolder tree;
    BuildLettersTree(tree / "src");
    WriteFile(tree / "dest/kept.txt", "k");
    ListingFaults disk;
    disk.refused[tree / "src/b/c/"] = EACCES;
    if (cut_while_listing) {
      disk.cut_short[tree / "src/b/"] = ECANCELED;
    } else {
      disk.refused[tree / "src/b/"] = ECANCELED;
    }
    disk.refused[tree / "src/e/"] = EACCES;
    UpdateCore engine(tree / "src", tree / "dest", disk);
    EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "src/", {"a.txt"})) << cut_while_listing;
    // e/ may have been listed beside b/, and refused: the walk ended at b/
    // all the same. That no folder is opened once the refusal is seen is
    // EndThreading's story (inventory_threading_test.cpp).
    EXPECT_TRUE(engine.UnreadFolders().empty()) << cut_while_listing;
  }
}

// Every exclusion question is noted, and a folder that is searched is noted
// apart, so a test shows that an excluded folder is never opened.
struct ExcludeCase {
  const char* what;
  std::set<std::string> excluded;  // relative paths
  std::vector<std::string> listed;
};

class Exclude : public ::testing::TestWithParam<ExcludeCase> {};

TEST_P(Exclude, LeavesOutMatchingEntriesAndNeverOpensAnExcludedFolder) {
  const ExcludeCase& c = GetParam();
  TempFolder tree;
  BuildLettersTree(tree / "src");
  ListingFaults disk;
  std::vector<std::pair<std::string, bool>> asked;
  UpdateCore::Options options;
  options.exclude = [&](std::string_view relative, bool is_folder) {
    asked.emplace_back(std::string(relative), is_folder);
    return c.excluded.count(std::string(relative)) != 0;
  };
  UpdateCore engine(tree / "src", tree / "dest", disk, options);
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "src/", c.listed));
  for (const std::string& excluded : c.excluded) {
    const std::vector<std::string> searched = disk.Searched();
    EXPECT_EQ(std::count(searched.begin(), searched.end(), tree / "src/" + excluded + "/"), 0) << excluded;
  }
  // Asked once per entry met below the root, as folders are listed: in no
  // given order, since folders are listed on several threads.
  std::vector<std::pair<std::string, bool>> everything = {{"a.txt", false}, {"b", true},   {"b/b1.txt", false},
                                                          {"b/c", true},    {"b/c/c1.txt", false}, {"d.txt", false},
                                                          {"e", true},      {"e/e1.txt", false},   {"f.txt", false}};
  std::vector<std::pair<std::string, bool>> expected_asks;
  for (const auto& ask : everything) {
    const bool under_excluded = std::any_of(c.excluded.begin(), c.excluded.end(), [&](const std::string& e) {
      return ask.first.rfind(e + "/", 0) == 0;
    });
    if (!under_excluded) expected_asks.push_back(ask);
  }
  std::sort(asked.begin(), asked.end());
  std::sort(expected_asks.begin(), expected_asks.end());
  EXPECT_EQ(asked, expected_asks);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Exclude,
    ::testing::Values(ExcludeCase{"nothing", {}, {"a.txt", "b/b1.txt", "b/c/c1.txt", "d.txt", "e/e1.txt", "f.txt"}},
                      ExcludeCase{"a_folder", {"b"}, {"a.txt", "d.txt", "e/e1.txt", "f.txt"}},
                      ExcludeCase{"a_nested_folder", {"b/c"}, {"a.txt", "b/b1.txt", "d.txt", "e/e1.txt", "f.txt"}},
                      ExcludeCase{"files", {"a.txt", "b/c/c1.txt"}, {"b/b1.txt", "d.txt", "e/e1.txt", "f.txt"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Options, DryRunMakesNoDestinationRoot) {
  TempFolder tree;
  BuildLettersTree(tree / "src");
  UpdateCore::Options options;
  options.dry_run = true;
  UpdateCore engine(tree / "src", tree / "new/dest", fs::Default(), options);
  EXPECT_EQ(engine.SourceFiles().Count(), 6u);
  EXPECT_FALSE(fs::test::Exists(tree / "new"));
  // An existing destination is counted as in any run.
  WriteFile(tree / "old/a.txt", "a");
  UpdateCore counted(tree / "src", tree / "old", fs::Default(), options);
  EXPECT_EQ(counted.DestFileCount(), 1u);
}

// Any writing verb fails the test, in either form.
class NoWrites final : public fs::FileSystemWrapper {
 public:
  NoWrites() : FileSystemWrapper(fs::Default()) {}

 protected:
  int ForwardMakeFolder(const fs::Place& place) override {
    ADD_FAILURE() << "MakeFolder " << place.path();
    return EACCES;
  }
  int ForwardCopy(const fs::CopyRequest& copy) override {
    ADD_FAILURE() << "CopyFile " << copy.source().path() << " -> " << copy.destination().path();
    return EACCES;
  }
};

TEST(EmptyDestination, NamesNoFolderSoARunWritesNothing) {
  TempFolder tree;
  BuildLettersTree(tree / "src");
  NoWrites disk;
  test::FactLog log;
  UpdateCore engine(tree / "src", "", disk);
  EXPECT_EQ(engine.SourceFiles().Count(), 0u);
  EXPECT_EQ(engine.DestFileCount(), 0u);
  engine.Run(log);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start", "end 0 finished, 0 failed, 0 unread, 0 copied (0 bytes)"}));
}

TEST(DeepTree, DeeperThanTheDescriptorLimitIsWalkedToTheBottom) {
  // 300 levels under a limit of 48 descriptors: a walk holding one
  // descriptor per level would lose everything below level 40 or so.
  constexpr int kDepth = 300;
  TempFolder tree;
  std::vector<std::string> expected;
  std::string relative;
  for (int level = 0; level < kDepth; ++level) {
    relative += "d/";
    if (level % 50 == 0 || level == kDepth - 1) {
      WriteFile(tree / "src/" + relative + "f", std::to_string(level));
      expected.push_back(relative + "f");
    }
  }
  // In each folder the sub-folder "d" comes before the file "f": the
  // deepest file first.
  std::sort(expected.begin(), expected.end());
  WriteFile(tree / "dest/" + relative + "old", "o");
  fs::test::DescriptorLimit limit(48);
  ASSERT_TRUE(limit.ok());
  UpdateCore engine(tree / "src", tree / "dest");
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "src/", expected));
  EXPECT_TRUE(engine.UnreadFolders().empty());
  EXPECT_EQ(engine.DestFileCount(), 1u);
}

TEST(LongPaths, FilesPastPathMaxAreListedLookedAtAndGetTheirFolders) {
  // 20 folders of 240-byte names: the file's path is about 4,900 bytes.
  TempFolder tree;
  fs::test::MakeFolders(tree / "src");
  const std::string name(240, 'n');
  const std::string folder = fs::test::MakeNestedFolders(tree / "src", name, 20);
  const std::string file = folder + "/deep.txt";
  ASSERT_GT(file.size(), 4096u);
  fs::test::WriteFileAnyLength(file, "deep");
  WriteFile(tree / "src/top.txt", "top");

  test::FactLog log;
  UpdateCore engine(tree / "src", tree / "dest");
  ASSERT_EQ(AllOf(engine.SourceFiles()), (std::vector<std::string>{file, tree / "src/top.txt"}));
  const fs::Look look = fs::Default().Info(file);
  ASSERT_TRUE(look) << look.error;
  EXPECT_EQ(look->size, 4);

  engine.Run(log);
  const std::string copy = tree / "dest" + folder.substr((tree / "src").size()) + "/deep.txt";
  EXPECT_TRUE(fs::Default().FolderExists(std::string(fs::ParentPart(copy))))
      << "the pass made the destination's folders past PATH_MAX";
  // The copy itself is the copy's matter: the file is copied, or it is told
  // as failed; it is never passed over in silence.
  const std::optional<std::string> copied = fs::test::ContentAnyLength(copy);
  ASSERT_EQ(log.finished.size(), 2u);
  EXPECT_EQ(log.finished[0].source, file);
  EXPECT_EQ(log.finished[0].destination, copy);
  EXPECT_TRUE((copied == "deep" && log.finished[0].copied) || log.finished[0].error != 0)
      << "neither copied nor told as failed";
  EXPECT_EQ(fs::test::ContentAnyLength(tree / "dest/top.txt"), "top");
}

// Folders that only root may list, tried as an unprivileged user: the child
// half runs as user 65534 and prints what it found.
TEST(DISABLED_AsOtherUser, WalkAndRun) {
  const std::optional<std::string> root = fs::test::OtherUserArgument();
  if (!root) GTEST_SKIP() << "runs only as the child of UnreadFoldersOnDisk";
  struct Reporter final : UpdateFacts {
    void RunStarted() override { fs::test::ReportToParent("start"); }
    void FolderUnread(const std::string& folder, int code) override {
      fs::test::ReportToParent("unread " + std::to_string(code) + " " + folder);
    }
    void FileStarted(const FileFact&) override { fs::test::ReportToParent("file"); }
  } reporter;
  UpdateCore engine(*root + "/src", *root + "/dest");
  engine.Run(reporter);
  fs::test::ReportToParent("count " + std::to_string(engine.SourceFiles().Count()));
}

TEST(UnreadFoldersOnDisk, AFolderThatCannotBeListedIsTold) {
  const struct {
    const char* what;
    const char* locked;  // relative to the tree, mode 0311 (search, no listing)
    std::vector<std::string> expected;
  } cases[] = {
      {"sub_folder", "src/b", {"start", "unread " + std::to_string(EACCES) + " @/src/b", "file", "file", "file", "file", "count 4"}},
      {"root", "src", {"start", "unread " + std::to_string(EACCES) + " @/src", "count 0"}},
  };
  for (const auto& c : cases) {
    TempFolder tree;
    BuildLettersTree(tree / "src");
    MakeFolders(tree / "dest");
    ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((tree / "dest").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((tree / c.locked).c_str(), 0311), 0);
    const fs::test::OtherUserRun run =
        fs::test::RunAsOtherUser("DISABLED_AsOtherUser.WalkAndRun", tree.path());
    ASSERT_EQ(::chmod((tree / c.locked).c_str(), 0755), 0);
    if (!run.ran) GTEST_SKIP() << run.why_not;
    std::vector<std::string> expected;
    for (std::string line : c.expected) {
      if (const std::size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, tree.path());
      expected.push_back(line);
    }
    EXPECT_EQ(run.lines, expected) << c.what;
  }
}

}  // namespace
}  // namespace replivo
