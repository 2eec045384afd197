// Helpers for the command's tests: real folders in a temporary directory, and
// replivo-update started as a child process with its output captured.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace replivo::cli::test {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Writes `content` to `path`, creating the folders above it.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
void MakeFolders(const std::string& path);
bool Exists(const std::string& path);
void SetMtime(const std::string& path, std::int64_t seconds);
// Every entry below `folder`, relative, sorted; folders end in "/".
std::vector<std::string> TreeOf(const std::string& folder);
// `size` bytes that differ with position and seed.
std::string Pattern(std::size_t size, std::uint32_t seed = 1);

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

// Starts replivo-update with its stdout and stderr on the given descriptors
// (closed in the child only) and default signal handling.
pid_t StartCommand(const std::vector<std::string>& args, int out_fd, int err_fd);
// Waits for `pid` until kDeadline; kills it and returns -SIGKILL after that.
int WaitForExit(pid_t pid);

// Reads what is left on `fd` until end of file or kDeadline.
std::string ReadToEnd(int fd);

// The lines of `text`, each without its line feed.
std::vector<std::string> Lines(const std::string& text);

}  // namespace replivo::cli::test
