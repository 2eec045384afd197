// Test helper: a fresh folder under the system's temporary folder, removed
// with everything in it at the end of the test. Built on the shared
// file-system test folder (defined in its header, so this one stays
// header-only), with a path that ends in the separator as the profile code
// expects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fs/testing/temp_folder.h"

namespace replivo::testing {

class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, ending in the separator.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + fs::test::Native(name); }

  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fs::test::FsPath(path_))) {
      names.push_back(fs::test::Utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::test::TempFolder folder_{"replivo-test"};
  std::string path_ = folder_.path() + fs::kSeparator;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(fs::test::FsPath(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(fs::test::FsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace replivo::testing
