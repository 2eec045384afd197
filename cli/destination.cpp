#include "cli/destination.h"

#include <vector>

namespace replivo::cli {
namespace {

// `path` without its trailing separators; the root stays itself.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == fs::kSeparator) path.pop_back();
  return path;
}

}  // namespace

int PrepareDestination(fs::FileSystem& disk, const std::string& dest, bool make) {
  // The missing folders, innermost first, up to the first path that exists.
  std::vector<std::string> missing;
  std::string path = WithoutTrailingSeparators(dest);
  for (;;) {
    if (const std::optional<fs::PathInfo> info = disk.Info(path)) {
      if (!info->is_directory) return fs::kNotFolderCode;
      break;
    }
    missing.push_back(path);
    const std::string parent = WithoutTrailingSeparators(std::string(fs::ParentPart(path)));
    // A relative path's first name lies in the working folder, which exists.
    if (parent.empty() || parent == path) break;
    path = parent;
  }
  if (!make) return 0;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const int error = disk.MakeFolder(*it);
    // Made meanwhile by someone else: as good.
    if (error != 0 && !(error == fs::kExistsCode && disk.FolderExists(*it))) return error;
  }
  return 0;
}

}  // namespace replivo::cli
