// Helpers for the command's tests: real folders in a temporary directory, and
// replivo-update started as a child process with its output captured.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/testing/temp_folder.h"

namespace replivo::cli::test {

// Real folders, from the shared file-system test helpers.
class TempFolder : public fs::test::TempFolder {
 public:
  TempFolder() : fs::test::TempFolder("replivo-cli") {}
};

using fs::test::Exists;
using fs::test::MakeFolders;
using fs::test::Pattern;
using fs::test::WriteFile;
// The content of `path`, or "" when there is none.
inline std::string ReadFile(const std::string& path) { return fs::test::ContentOf(path); }
inline void SetMtime(const std::string& path, std::int64_t seconds) {
  fs::test::SetModificationTime(path, seconds, 0, /*follow_links=*/true);
}
// Every entry below `folder`, relative, sorted; folders end in "/".
inline std::vector<std::string> TreeOf(const std::string& folder) {
  return fs::test::TreeOf(folder, /*with_folders=*/true);
}

// Generous: machines running the sanitizer builds side by side are slow.
inline constexpr std::chrono::seconds kDeadline{20};

// The built replivo-update.
std::string CommandPath();

struct Finished {
  int exit_code = -1;  // the exit status; -signal when a signal killed it
  std::string out;
  std::string err;
};

// Runs replivo-update with `args` (without the program name) to its end,
// stdin from /dev/null, stdout and stderr captured. A child that outlives
// kDeadline is killed and the test fails.
Finished RunCommand(const std::vector<std::string>& args);
// The same for any program: `argv` starts with its path.
Finished RunProgram(const std::vector<std::string>& argv);

// Starts replivo-update with its stdout and stderr on the given descriptors
// (closed in the child only) and default signal handling.
pid_t StartCommand(const std::vector<std::string>& args, int out_fd, int err_fd);
// Starts the program `argv[0]` with the given descriptors as its 0, 1 and 2;
// -1 leaves that one closed in the child. Signals as StartCommand.
pid_t StartProgram(const std::vector<std::string>& argv, const std::array<int, 3>& standard);

// The start of a command line that runs the rest as the unprivileged user
// 65534 with no groups, or nullopt when setpriv is not there. Tests run as
// root, where permission bits alone never fail.
std::optional<std::vector<std::string>> AsUnprivilegedUser();
inline constexpr int kUnprivilegedUser = 65534;
// Waits for `pid` until kDeadline; kills it and returns -SIGKILL after that.
int WaitForExit(pid_t pid);

// Reads what is left on `fd` until end of file or kDeadline.
std::string ReadToEnd(int fd);

// The lines of `text`, each without its line feed.
std::vector<std::string> Lines(const std::string& text);

}  // namespace replivo::cli::test
