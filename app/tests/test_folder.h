// A temporary folder for one test, removed with everything below it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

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

  bool Exists(const std::string& relative) const { return fs::test::Exists(Path(relative)); }

  std::string Read(const std::string& relative) const { return fs::test::ContentOf(Path(relative)); }

  // Every entry below `relative`, hidden ones included, relative to it;
  // folders end in '/'.
  std::set<std::string> Entries(const std::string& relative) const {
    std::set<std::string> entries;
    const std::filesystem::path base = Path(relative);
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(base, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::string name = std::filesystem::relative(it->path(), base).string();
      if (it->is_directory()) name += '/';
      entries.insert(name);
    }
    return entries;
  }

 private:
  fs::test::TempFolder folder_;
};

}  // namespace replivo::testing
