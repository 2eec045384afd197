// A temporary folder for one test, removed with everything below it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/testing/temp_folder.h"

namespace replivo::testing {

class TestFolder {
 public:
  TestFolder() : folder_("replivo-app") {}

  const std::string& Root() const { return folder_.path(); }
  std::string Path(const std::string& relative) const { return folder_ / relative; }

  std::string Write(const std::string& relative, const std::string& content) const {
    const std::string path = Path(relative);
    fs::test::WriteFileMakingFolders(path, content);
    return path;
  }
  // `size` bytes of varied content.
  std::string WriteLarge(const std::string& relative, std::size_t size) const {
    const std::string path = Path(relative);
    fs::test::WriteLargeFile(path, size);
    return path;
  }
  std::string MakeFolder(const std::string& relative) const {
    const std::string path = Path(relative);
    fs::test::MakeFolders(path);
    return path;
  }

  bool Exists(const std::string& relative) const { return fs::test::Exists(Path(relative)); }

  std::string Read(const std::string& relative) const { return fs::test::ContentOf(Path(relative)); }

  // Every entry below `relative`, hidden ones included, relative to it;
  // folders end in '/'.
  std::set<std::string> Entries(const std::string& relative) const {
    const std::vector<std::string> tree = fs::test::TreeOf(Path(relative), /*with_folders=*/true);
    return std::set<std::string>(tree.begin(), tree.end());
  }

 private:
  fs::test::TempFolder folder_;
};

}  // namespace replivo::testing
