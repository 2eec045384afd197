#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/fs/file_system.h"
#include "platform/profile/executable_folder.h"
#include "platform/profile/system_folders.h"

namespace replivo::profile {
namespace {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != fs::kSeparator) folder.push_back(fs::kSeparator);
  return folder;
}

}  // namespace

std::string ExecutableFolder() {
  std::string path(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      break;
    }
    path.resize(path.size() * 2);  // the link may have been cut short
  }
  const std::size_t slash = path.rfind(fs::kSeparator);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string UserConfigFolder() {
  // getenv: see TempFolder. A relative XDG_CONFIG_HOME is to be ignored, as
  // the base-directory rules say.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == fs::kSeparator) return WithSeparator(config);
  const char* home = std::getenv("HOME");
  if (home && home[0] == fs::kSeparator) return WithSeparator(home) + ".config/";
  return std::string();
}

bool FolderAcceptsNewFiles(const std::string& folder) {
  // access() answers for the real user and also reports a read-only mount
  // (EROFS), which permission bits alone would not show to root.
  return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool UnderSystemPrefix(std::string_view folder) {
  static constexpr std::string_view kInstallFolders[] = {
      "/usr", "/opt", "/snap", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
  };
  for (const std::string_view install : kInstallFolders) {
    if (folder.starts_with(install) && (folder.size() == install.size() || folder[install.size()] == '/')) {
      return true;
    }
  }
  return false;
}

bool IsSystemFolder(const std::string& folder) {
  if (UnderSystemPrefix(folder)) return true;
  // Someone else's folder, root's among them: what a user is given to run,
  // not what they unpacked or built. A folder that cannot be looked at is
  // no program's.
  struct stat info;
  return ::stat(folder.c_str(), &info) == 0 && info.st_uid != ::geteuid();
}

std::string WindowsFolder() { return "/etc/"; }

std::string TempFolder() {
  // getenv is safe here as long as nothing changes the environment while
  // threads run, which this program never does.
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir && *tmpdir) return WithSeparator(tmpdir);
  return "/tmp/";
}

std::string SystemFolder() { return "/usr/lib/"; }

}  // namespace replivo::profile
