#include "cli/destination.h"

namespace replivo::cli {

int PrepareDestination(fs::FileSystem& disk, const std::string& dest, bool make) {
  const fs::Look look = disk.Info(dest);
  if (look) return look->is_directory ? 0 : fs::kNotFolderCode;
  // A file on the way says so in the look's own code; a look that failed
  // (a name too long, a folder that may not be searched) tells nothing more.
  if (look.failed() || look.error == fs::kNotFolderCode) return look.error != 0 ? look.error : fs::kIoCode;
  // A relative DEST of one name lies in the working folder, which exists.
  const std::string parent(fs::ContainingFolder(dest));
  if (!parent.empty()) {
    const fs::Look above = disk.Info(parent);
    if (!above) return above.error != 0 ? above.error : fs::kIoCode;
    if (!above->is_directory) return fs::kNotFolderCode;
  }
  // The parent is there: MakeFolders makes DEST alone, and takes one that
  // someone else made meanwhile as made.
  return make ? disk.MakeFolders(dest) : 0;
}

}  // namespace replivo::cli
