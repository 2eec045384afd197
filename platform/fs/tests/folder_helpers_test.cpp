// The helpers written once on the FileSystem base: path parts, the
// existence tests, and MakeFolders.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/file_system_wrapper.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::TempFolder;

struct PathCase {
  std::string path, expected;
};

TEST(PathPartsTest, WithTrailingSeparator) {
  const std::vector<PathCase> posix = {
      {"", "/"}, {"/", "/"}, {"a", "a/"}, {"a/", "a/"}, {"/x/y", "/x/y/"}, {"c:", "c:/"}, {"a\\", "a\\/"},
  };
  // Either separator ends a path; the one added is the native one.
  const std::vector<PathCase> windows = {
      {"", "\\"}, {"a", "a\\"}, {"a/", "a/"}, {"a\\", "a\\"}, {"C:\\x", "C:\\x\\"}, {"c:", "c:\\"},
  };
  for (const auto& c : test::kWindows ? windows : posix) {
    EXPECT_EQ(WithTrailingSeparator(c.path), c.expected) << "'" << c.path << "'";
  }
}

TEST(PathPartsTest, ParentPart) {
  const std::vector<PathCase> posix = {
      {"", ""},          {"name", ""},     {"/", "/"},  {"/a", "/"},
      {"a/b/c", "a/b/"}, {"a/b/", "a/b/"}, {"c:x", ""}, {"/d/c:\\x", "/d/"},
  };
  const std::vector<PathCase> windows = {
      {"", ""}, {"name", ""}, {"C:\\a", "C:\\"}, {"a\\b/c", "a\\b/"}, {"a/b\\c", "a/b\\"}, {"d\\c:x", "d\\"},
  };
  for (const auto& c : test::kWindows ? windows : posix) {
    EXPECT_EQ(ParentPart(c.path), c.expected) << "'" << c.path << "'";
  }
}

// Records every MakeFolder and can refuse one path, as a folder without
// write access would for a user who is not root.
class RecordingFolders : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  std::vector<std::string> made;
  std::string refuse;
  bool raced_by_other_process = false;

 protected:
  int ForwardMakeFolder(const Place& place) override {
    made.push_back(place.path());
    if (place.path() == refuse) return EACCES;
    const int result = FileSystemWrapper::ForwardMakeFolder(place);
    // Another process that created the folder first: MakeFolder says EEXIST.
    return raced_by_other_process ? EEXIST : result;
  }
};

class MakeFoldersTest : public testing::Test {
 protected:
  TempFolder temp;
  RecordingFolders folders{Default()};
};

TEST_F(MakeFoldersTest, CreatesEveryMissingParentOutermostFirst) {
  const std::string deep = temp / "a/b/c";
  EXPECT_EQ(folders.MakeFolders(deep), 0);
  EXPECT_TRUE(folders.FolderExists(deep));
  EXPECT_EQ(folders.made, (std::vector<std::string>{temp / "a", temp / "a/b", temp / "a/b/c"}));
}

TEST_F(MakeFoldersTest, PathShapes) {
  const struct {
    std::string relative;  // below the temporary folder
    std::string must_exist;
  } cases[] = {
      {"one/", "one"},
      {"x//y//", "x/y"},   // doubled separators still end
      {"p:q/r", "p:q/r"},  // a colon is part of the name
  };
  for (const auto& c : cases) {
    // On Windows a colon names a stream of a file, not a part of a name.
    if (test::kWindows && c.relative.find(':') != std::string::npos) continue;
    EXPECT_EQ(folders.MakeFolders(temp / c.relative), 0) << c.relative;
    EXPECT_TRUE(folders.FolderExists(temp / c.must_exist)) << c.relative;
  }
}

TEST_F(MakeFoldersTest, ExistingFoldersAndTheRootNeedNothing) {
  for (const std::string& path :
       {std::string(), std::string("/"), std::string("//"), temp.path(), temp.path() + "/"}) {
    folders.made.clear();
    EXPECT_EQ(folders.MakeFolders(path), 0) << "'" << path << "'";
    EXPECT_TRUE(folders.made.empty()) << "'" << path << "'";
  }
}

TEST_F(MakeFoldersTest, FileInTheWayFailsAsNoFolder) {
  test::WriteFile(temp / "file", "x");
  EXPECT_EQ(folders.MakeFolders(temp / "file"), kNotFolderCode);
  EXPECT_EQ(folders.MakeFolders(temp / "file/below/more"), kNotFolderCode);
  EXPECT_FALSE(folders.FolderExists(temp / "file/below"));
  EXPECT_EQ(test::ReadFile(temp / "file"), "x");
}

TEST_F(MakeFoldersTest, FoldersBelowAFailedParentAreNotAttemptedAndItsErrorIsTold) {
  folders.refuse = temp / "a/b";
  EXPECT_EQ(folders.MakeFolders(temp / "a/b/c/d"), EACCES);
  EXPECT_EQ(folders.made, (std::vector<std::string>{temp / "a", temp / "a/b"}));
  EXPECT_TRUE(folders.FolderExists(temp / "a"));
}

TEST_F(MakeFoldersTest, FolderMadeByAnotherProcessMeanwhileCounts) {
  folders.raced_by_other_process = true;
  EXPECT_EQ(folders.MakeFolders(temp / "a/b"), 0);
  EXPECT_TRUE(folders.FolderExists(temp / "a/b"));
}

}  // namespace
}  // namespace replivo::fs
