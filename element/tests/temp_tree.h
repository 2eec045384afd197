// A temporary folder for one test, removed with everything below it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace replivo::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "replivo-element-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The full path of `relative` below the root.
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes a file, creating its folders.
  std::string Write(const std::string& relative, const std::string& content) const {
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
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
    std::filesystem::create_directories(path);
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

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string root_;
};

}  // namespace replivo::testing
