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

}  // namespace
}  // namespace replivo
