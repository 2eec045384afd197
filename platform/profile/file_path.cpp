/*
 * Turns a settings file name into a path in two stages: folder markers are expanded first, and
 * only a result that still has no separator is placed in the program's or the user's folder. The
 * path that comes back may name a file that does not exist yet.
 */
#include "platform/profile/file_path.h"

#include "platform/fs/file_system.h"
#include "platform/profile/system_folders.h"

namespace replivo::profile {

std::string ReplaceFolderMarkers(std::string_view name) {
  struct Marker {
    std::string_view text;
    std::string (*folder)();
  };
  static constexpr Marker kMarkers[] = {
      {"%windir%", &WindowsFolder},
      {"%tmpdir%", &TempFolder},
      {"%sysdir%", &SystemFolder},
  };
  // One pass over the name: what has been inserted lies behind the reading
  // position and is never looked at again.
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    bool replaced = false;
    if (name[i] == '%') {
      for (const Marker& marker : kMarkers) {
        // substr stops at the end of the name, so a cut-off marker such as a final "%tmp" compares
        // unequal and is copied as plain text.
        if (name.substr(i, marker.text.size()) == marker.text) {
          out += marker.folder();
          i += marker.text.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += name[i++];
  }
  return out;
}

std::string UserProfileFolder() {
  const std::string config = UserConfigFolder();
  return config.empty() ? std::string() : config + "replivo" + fs::kSeparator;
}

std::string ProfilePath(std::string_view name) {
  const std::string path = ReplaceFolderMarkers(name);
  if (fs::HasSeparator(path)) return path;
  const std::string program_folder = ProgramFolder();
  const std::string user_folder = UserProfileFolder();
  // Tested before the folder is probed for new files, so a system folder that happens to be
  // writable, as for root, still never gets the file.
  if (!program_folder.empty() && IsSystemFolder(program_folder)) {
    return user_folder.empty() ? std::string() : user_folder + path;
  }
  const std::string beside = program_folder + path;
  if (program_folder.empty() || FolderAcceptsNewFiles(program_folder) || fs::Default().Info(beside)) {
    return beside;
  }
  return user_folder.empty() ? beside : user_folder + path;
}

}  // namespace replivo::profile
