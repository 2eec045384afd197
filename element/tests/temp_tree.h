// A temporary folder for one test, removed with everything below it, with
// short helpers to build a tree in it and list it. The folder and the general
// file helpers come from the shared file-system test helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < size; written += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
    }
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
    std::set<std::string> entries;
    const std::filesystem::path base = Path(relative);
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(base, error);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      std::string name = std::filesystem::relative(it->path(), base).string();
      if (it->is_directory()) name += "/";
      entries.insert(name);
    }
    return entries;
  }

  static std::string Read(const std::string& path) { return fs::test::ContentOf(path); }

 private:
  fs::test::TempFolder folder_{"replivo-element"};
};

}  // namespace replivo::testing
