// The inventory taken at construction: walk order, what is listed, and the
// walks that fail or must not go on forever.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/replivo.h"
#include "engine/tests/event_log.h"
#include "engine/tests/scripted_disk.h"
#include "engine/tests/test_tree.h"

namespace replivo {
namespace {

using test::MakeFolders;
using test::MakeLink;
using test::SortedDisk;
using test::TempTree;
using test::WriteFile;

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

// A user's folder with files at three levels, a hidden file, and empty
// folders (one of them nested).
void BuildMixedTree(const std::string& root) {
  WriteFile(root + "/x.txt", "x");
  WriteFile(root + "/c.txt", "c");
  WriteFile(root + "/.hidden", "h");
  WriteFile(root + "/B/y.txt", "y");
  WriteFile(root + "/B/C/z.txt", "z");
  MakeFolders(root + "/D");
  MakeFolders(root + "/E/F");
}

struct OrderCase {
  const char* what;
  bool descending;
  bool trailing_separator;
  std::vector<std::string> expected;
};

class WalkOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WalkOrder, IsDepthFirstInTheFileSystemsOrder) {
  const OrderCase& c = GetParam();
  TempTree tree;
  BuildMixedTree(tree / "A");
  SortedDisk disk(c.descending);
  const std::string root = c.trailing_separator ? tree / "A/" : tree / "A";
  TReplivo engine(root, tree / "dest", disk);
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "A/", c.expected));
  EXPECT_EQ(engine.SourceRoot(), root) << "the root is kept as given";
  EXPECT_EQ(engine.DestFiles().Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, WalkOrder,
    ::testing::Values(
        OrderCase{"ascending", false, false, {".hidden", "B/C/z.txt", "B/y.txt", "c.txt", "x.txt"}},
        OrderCase{"descending", true, false, {"x.txt", "c.txt", "B/y.txt", "B/C/z.txt", ".hidden"}},
        OrderCase{"trailing_separator", false, true, {".hidden", "B/C/z.txt", "B/y.txt", "c.txt", "x.txt"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Walk, RealFileSystemOrderListsEveryFileOnce) {
  TempTree tree;
  BuildMixedTree(tree / "A");
  TReplivo engine(tree / "A", tree / "dest");
  std::vector<std::string> listed = AllOf(engine.SourceFiles());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, Under(tree / "A/", {".hidden", "B/C/z.txt", "B/y.txt", "c.txt", "x.txt"}));
}

TEST(Walk, TreeOfEmptyFoldersListsNothingAndSucceeds) {
  TempTree tree;
  MakeFolders(tree / "src/a/b");
  MakeFolders(tree / "src/c");
  WriteFile(tree / "dest/old.txt", "old");
  TReplivo engine(tree / "src", tree / "dest");
  EXPECT_EQ(engine.SourceFiles().Count(), 0u);
  // The destination is walked only after a source walk that succeeded.
  EXPECT_EQ(AllOf(engine.DestFiles()), Under(tree / "dest/", {"old.txt"}));
}

struct FailedWalkCase {
  const char* what;
  std::function<void(const TempTree&, SortedDisk&)> prepare;
};

class FailedSourceWalk : public ::testing::TestWithParam<FailedWalkCase> {};

TEST_P(FailedSourceWalk, LeavesBothListsEmptyAndStillCreatesTheDestination) {
  TempTree tree;
  SortedDisk disk;
  GetParam().prepare(tree, disk);
  WriteFile(tree / "old/kept.txt", "kept");
  {
    TReplivo engine(tree / "src", tree / "old", disk);
    EXPECT_EQ(engine.SourceFiles().Count(), 0u);
    EXPECT_EQ(engine.DestFiles().Count(), 0u) << "the destination holds a file, but is not walked";
  }
  TReplivo engine(tree / "src", tree / "new/deeper/dest", disk);
  EXPECT_TRUE(fs::Default().FolderExists(tree / "new/deeper/dest"));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FailedSourceWalk,
    ::testing::Values(FailedWalkCase{"missing", [](const TempTree&, SortedDisk&) {}},
                      FailedWalkCase{"a_file", [](const TempTree& t, SortedDisk&) { WriteFile(t / "src", "f"); }},
                      FailedWalkCase{"unreadable",
                                     [](const TempTree& t, SortedDisk& disk) {
                                       WriteFile(t / "src/a.txt", "a");
                                       disk.unreadable.insert(t / "src/");
                                     }},
                      FailedWalkCase{"no_entry_at_all",
                                     [](const TempTree& t, SortedDisk& disk) {
                                       WriteFile(t / "src/a.txt", "a");
                                       disk.without_entries.insert(t / "src/");
                                     }}),
    [](const auto& info) { return std::string(info.param.what); });

// The root folder stands in for the empty root: its search is answered from
// a small folder, so the walk does not go over the whole machine.
class RootFromFolder final : public SortedDisk {
 public:
  explicit RootFromFolder(std::string folder) : folder_(std::move(folder)) {}
  std::vector<std::string> opened;

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    opened.push_back(folder);
    return SortedDisk::OpenSearch(folder == "/" ? folder_ : folder, error);
  }

 private:
  std::string folder_;
};

TEST(Walk, EmptyRootWalksTheRootFolderWithALoneSeparatorPrefix) {
  TempTree tree;
  WriteFile(tree / "root/x.txt", "x");
  WriteFile(tree / "root/y.txt", "y");
  RootFromFolder disk(tree / "root/");
  TReplivo engine("", tree / "dest", disk);
  EXPECT_EQ(engine.SourceRoot(), "");
  EXPECT_EQ(AllOf(engine.SourceFiles()), (std::vector<std::string>{"/x.txt", "/y.txt"}));
  EXPECT_NE(std::find(disk.opened.begin(), disk.opened.end(), "/"), disk.opened.end())
      << "the source walk opens the lone separator";
}

TEST(Walk, SkipsAnUnreadableSubFolderAndGoesOn) {
  TempTree tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "src/locked/secret.txt", "s");
  WriteFile(tree / "src/z/b.txt", "b");
  SortedDisk disk;
  disk.unreadable.insert(tree / "src/locked/");
  TReplivo engine(tree / "src", tree / "dest", disk);
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "src/", {"a.txt", "z/b.txt"}));
}

TEST(Walk, NeverEntersAFolderAlreadyOnItsPathButWalksOtherLinks) {
  TempTree tree;
  WriteFile(tree / "A/x.txt", "x");
  WriteFile(tree / "A/sub/y.txt", "y");
  MakeLink("..", tree / "A/sub/up");   // back to A
  MakeLink(".", tree / "A/sub/self");  // to sub itself
  MakeLink("sub", tree / "A/twin");    // a second way into sub: walked
  SortedDisk disk;
  TReplivo engine(tree / "A", tree / "dest", disk);
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "A/", {"sub/y.txt", "twin/y.txt", "x.txt"}));
}

TEST(Walk, ListsALinkToAFileAndADanglingLinkAsFiles) {
  TempTree tree;
  WriteFile(tree / "A/x.txt", "x");
  MakeLink("x.txt", tree / "A/to-x");
  MakeLink("nowhere", tree / "A/dangling");
  SortedDisk disk;
  TReplivo engine(tree / "A", tree / "dest", disk);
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
  TempTree tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "src/sub/b.txt", "b");
  MakeFolders(tree / "src/backup");
  MakeLink(tree / "src/backup", tree / "link-to-backup");
  const std::string dest = tree / GetParam().dest;
  SortedDisk disk;
  for (int run = 0; run < 2; ++run) {
    TReplivo engine(tree / "src", dest, disk);
    EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "src/", {"a.txt", "sub/b.txt"})) << "run " << run;
    engine.Run();
  }
  // Two runs, and the backup holds the source once, not itself.
  EXPECT_EQ(test::TreeOf(tree / "src/backup"), (std::vector<std::string>{"a.txt", "sub/b.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Spellings, DestinationInsideSource,
                         ::testing::Values(InsideCase{"plain", "src/backup"},
                                           InsideCase{"trailing_separator", "src/backup/"},
                                           InsideCase{"dot_and_doubled_separator", "src/./sub/..//backup"},
                                           InsideCase{"link", "link-to-backup"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Walk, DestinationCreatedInsideTheSourceIsLeftOutToo) {
  TempTree tree;
  WriteFile(tree / "src/a.txt", "a");
  TReplivo engine(tree / "src", tree / "src/new/backup");
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "src/", {"a.txt"}));
}

TEST(Walk, SourceEqualToDestinationIsWalkedAndCopiesNothing) {
  TempTree tree;
  WriteFile(tree / "same/a.txt", "a");
  const std::int64_t before = test::MtimeNs(tree / "same/a.txt");
  test::EventLog log;
  TReplivo engine(tree / "same", tree / "same/");
  EXPECT_EQ(AllOf(engine.SourceFiles()), Under(tree / "same/", {"a.txt"}));
  log.Bind(engine);
  engine.Run();
  EXPECT_TRUE(log.Lines("error").empty());
  EXPECT_EQ(test::MtimeNs(tree / "same/a.txt"), before);
  EXPECT_EQ(test::TreeOf(tree / "same"), (std::vector<std::string>{"a.txt"}));
}

TEST(Walk, DestinationListHoldsEveryDestinationFile) {
  TempTree tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "dest/only-here.txt", "o");
  WriteFile(tree / "dest/sub/deep.txt", "d");
  SortedDisk disk;
  TReplivo engine(tree / "src", tree / "dest", disk);
  EXPECT_EQ(AllOf(engine.DestFiles()), Under(tree / "dest/", {"only-here.txt", "sub/deep.txt"}));
}

}  // namespace
}  // namespace replivo
