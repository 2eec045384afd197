/*
 * Gives the program's folder, preferring an override and otherwise looking the executable up once.
 */
#include <mutex>
#include <optional>
#include <utility>

#include "platform/fs/file_system.h"
#include "platform/profile/executable_folder.h"
#include "platform/profile/system_folders.h"

namespace replivo::profile {
namespace {

std::mutex override_mutex;
std::optional<std::string> override_folder;

}  // namespace

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(override_mutex);
    if (override_folder) return *override_folder;
  }
  // Runs after the lock is released. The first result, even an empty one, is kept for the life of
  // the process, and clearing an override returns to it.
  static const std::string folder = ExecutableFolder();
  return folder;
}

void OverrideProgramFolder(std::string folder) {
  std::lock_guard<std::mutex> lock(override_mutex);
  // Must come before the separator test, since back() on an empty string is undefined.
  if (folder.empty()) {
    override_folder.reset();
    return;
  }
  if (!fs::IsSeparator(folder.back())) folder.push_back(fs::kSeparator);
  override_folder = std::move(folder);
}

}  // namespace replivo::profile
