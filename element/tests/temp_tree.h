// A temporary folder for one test, removed with everything below it, with
// short helpers to build a tree in it and list it. The folder and the general
// file helpers come from the shared file-system test helpers.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/testing/temp_folder.h"

namespace replivo::testing {

class TempTree {
 public:
  // The full path of `relative` below the root.
  std::string Path(const std::string& relative) const { return folder_ / relative; }

  // Writes a file, creating its folders.
  std::string Write(const std::string& relative, const std::string& content) const {
    const std::string path = Path(relative);
    fs::test::WriteFileMakingFolders(path, content);
    return path;
  }
  // Writes a file of `size` bytes of varied content, creating its folders.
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

  // Every entry below `relative` (files and folders, hidden ones included),
  // as paths relative to it; folders end in '/'.
  std::set<std::string> Entries(const std::string& relative) const {
    const std::vector<std::string> tree = fs::test::TreeOf(Path(relative), /*with_folders=*/true);
    return std::set<std::string>(tree.begin(), tree.end());
  }

  static std::string Read(const std::string& path) { return fs::test::ContentOf(path); }

 private:
  fs::test::TempFolder folder_{"replivo-element"};
};

}  // namespace replivo::testing
