#include "engine/path_list.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace replivo {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // prefix, name

std::vector<std::string> AllOf(const PathList& list) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < list.Count(); ++i) paths.push_back(list.At(i));
  return paths;
}

struct ListCase {
  const char* what;
  Entries entries;
};

class PathListOrder : public ::testing::TestWithParam<ListCase> {};

TEST_P(PathListOrder, GivesBackEveryPathInOrder) {
  PathList list;
  std::vector<std::string> expected;
  for (const auto& [prefix, name] : GetParam().entries) {
    list.Add(prefix, name);
    expected.push_back(prefix + name);
  }
  EXPECT_EQ(list.Count(), expected.size());
  EXPECT_EQ(AllOf(list), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PathListOrder,
    ::testing::Values(
        ListCase{"empty", {}},
        ListCase{"one folder", {{"/a/", "x"}, {"/a/", "y"}, {"/a/", "z"}}},
        // Back in the parent after a sub-folder: the parent's prefix is the
        // front of the one before.
        ListCase{"walk back to parent",
                 {{"/a/", "x"}, {"/a/b/", "y"}, {"/a/b/c/", "z"}, {"/a/b/", "w"}, {"/a/", "v"}}},
        // Front of the previous prefix, but not at a separator.
        ListCase{"prefix of a longer name", {{"/ab/", "x"}, {"/a", "y"}, {"/ab/", "z"}}},
        ListCase{"unrelated folders", {{"/a/", "x"}, {"/q/", "y"}, {"/a/", "z"}}},
        ListCase{"empty name and empty prefix", {{"", "x"}, {"/", ""}, {"", ""}, {"/", "y"}}},
        ListCase{"bytes of any value", {{std::string("/\xff\x01/", 4), std::string("a\0b", 3)}}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(PathList, GetReusesTheCallersString) {
  PathList list;
  list.Add("/some/long/folder/name/", "first-file.txt");
  list.Add("/other/", "b");
  std::string path;
  list.Get(0, path);
  EXPECT_EQ(path, "/some/long/folder/name/first-file.txt");
  list.Get(1, path);
  EXPECT_EQ(path, "/other/b");
}

TEST(PathList, ManyFoldersAndFiles) {
  // Enough runs that looking up the run of an entry is exercised on every
  // side of every run boundary.
  PathList list;
  std::vector<std::string> expected;
  for (int folder = 0; folder < 300; ++folder) {
    const std::string prefix = "/tree/f" + std::to_string(folder) + "/";
    for (int file = 0; file < folder % 7; ++file) {
      const std::string name = "n" + std::to_string(file);
      list.Add(prefix, name);
      expected.push_back(prefix + name);
    }
  }
  ASSERT_EQ(list.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(list.At(i), expected[i]) << i;
}

// The walk's way in: folders made as parent + part, entries added to them.
TEST(PathList, FoldersAsParentAndPartGiveFullPrefixes) {
  PathList list;
  const auto root = list.AddFolder(PathList::kNoFolder, "/src/");
  const auto a = list.AddFolder(root, "a/");
  const auto ab = list.AddFolder(a, "b/");
  const auto empty = list.AddFolder(ab, "never-used/");
  const auto c = list.AddFolder(root, "c/");
  list.Add(root, "top");
  list.Add(ab, "deep");
  list.Add(a, "mid");
  list.Add(c, "side");
  list.Add(root, "last");
  EXPECT_EQ(AllOf(list), (std::vector<std::string>{"/src/top", "/src/a/b/deep", "/src/a/mid", "/src/c/side",
                                                   "/src/last"}));
  EXPECT_EQ(list.FolderOf(1), ab);
  EXPECT_EQ(list.FolderOf(4), root);
  EXPECT_EQ(list.NameOf(2), "mid");
  list.Add(root, "after-last");
  // Runs of one folder: they end where the folder changes, and at the end.
  for (const auto& [index, end] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, 6}}) {
    EXPECT_EQ(list.FolderRunEnd(index), end) << index;
  }
  std::string prefix;
  list.PrefixOf(empty, prefix);
  EXPECT_EQ(prefix, "/src/a/b/never-used/");
  EXPECT_EQ(list.FolderCount(), 5u);
}

// Names fill fixed blocks: entries on both sides of every block boundary,
// an empty name where a block is exactly full, and names longer than a
// block, which get blocks of their own.
TEST(PathList, NamesAcrossBlockBoundaries) {
  const struct {
    const char* what;
    std::vector<std::size_t> sizes;  // repeated until the list holds `count`
    std::size_t count;
  } cases[] = {
      {"small names", {25}, 20000},
      {"sizes that fill a block exactly", {16, 0, 16, 0}, 20000},
      {"names longer than a block", {10, 70000, 3, 200000, 0}, 40},
  };
  for (const auto& c : cases) {
    PathList list;
    const auto folder = list.AddFolder(PathList::kNoFolder, "/f/");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.count; ++i) {
      std::string name(c.sizes[i % c.sizes.size()], 'a');
      for (std::size_t k = 0; k < name.size(); k += 7) name[k] = static_cast<char>('a' + (i + k) % 26);
      list.Add(folder, name);
      names.push_back(std::move(name));
    }
    ASSERT_EQ(list.Count(), names.size()) << c.what;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Compared as a bool: a failure must not print names of 200,000 bytes.
      ASSERT_TRUE(list.NameOf(i) == names[i]) << c.what << " " << i << ": " << list.NameOf(i).size() << " bytes";
    }
    EXPECT_TRUE(list.At(names.size() - 1) == "/f/" + names.back()) << c.what;
  }
}

}  // namespace
}  // namespace replivo
