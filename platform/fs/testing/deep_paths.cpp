/*
 * Reaches files below very long paths through descriptors of their folders, so that the last call
 * names only one component. The other half runs this test program again as a child: RunAsOtherUser
 * passes an argument through the environment and reads the child's output from a pipe. In the
 * child, OtherUserArgument fetches that argument and ReportToParent prints the marked lines that
 * the parent picks out.
 */
#include "platform/fs/testing/deep_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace replivo::fs::test {

namespace {

constexpr const char* kArgumentVariable = "REPLIVO_OTHER_USER_ARGUMENT";
constexpr const char* kReportMark = "@@report ";

}  // namespace

std::string MakeNestedFolders(const std::string& folder, const std::string& name, int depth) {
  // `folder` itself goes to open whole, so it must be within PATH_MAX; only the levels below it
  // may take the path past that.
  int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << folder << ": " << std::strerror(errno);
  std::string path = folder;
  for (int level = 0; level < depth && fd >= 0; ++level) {
    EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0) << std::strerror(errno);
    const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    // One level's descriptor is held between steps, so the depth does not use up descriptors. A
    // failed openat puts -1 here and ends the loop.
    fd = next;
    path += "/" + name;
  }
  if (fd >= 0) ::close(fd);
  return path;
}

void WriteFileAnyLength(const std::string& path, const std::string& content) {
  std::string last;
  const int folder = detail::OpenFolderOf(path, last);
  ASSERT_GE(folder, 0) << std::strerror(errno);
  const int fd = ::openat(folder, last.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ::close(folder);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
}

std::optional<std::string> ContentAnyLength(const std::string& path) {
  std::string last;
  const int folder = detail::OpenFolderOf(path, last);
  if (folder < 0) return std::nullopt;
  const int fd = ::openat(folder, last.c_str(), O_RDONLY | O_CLOEXEC);
  ::close(folder);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return content;
}

DescriptorLimit::DescriptorLimit(rlim_t soft) {
  if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
  struct rlimit lowered = saved_;
  // The hard limit stays as it was, so the destructor may raise the soft one again without
  // privileges. A `soft` above the hard limit makes setrlimit fail, and ok() stays false.
  lowered.rlim_cur = soft;
  ok_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

DescriptorLimit::~DescriptorLimit() {
  if (ok_) ::setrlimit(RLIMIT_NOFILE, &saved_);
}

OtherUserRun RunAsOtherUser(const std::string& test_name, const std::string& argument) {
  OtherUserRun run;
  char self[PATH_MAX];
  // readlink adds no terminator; the byte held back leaves room for the one set below.
  const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (size <= 0) {
    run.why_not = "cannot tell this program's path";
    return run;
  }
  self[size] = '\0';
  std::string command;
  // Only root needs setpriv to change the user; any other user runs the program directly, under
  // its own id.
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0 && ::access("/bin/setpriv", X_OK) != 0) {
      run.why_not = "setpriv (util-linux) is not installed";
      return run;
    }
    command = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  command += std::string("'") + self + "' --gtest_also_run_disabled_tests --gtest_filter='" + test_name + "' 2>&1";
  ::setenv(kArgumentVariable, argument.c_str(), 1);
  // The child gets its copy of the environment here, so the variable is removed right after; left
  // set, it would make OtherUserArgument answer in this process too.
  FILE* child = ::popen(command.c_str(), "r");
  ::unsetenv(kArgumentVariable);
  if (child == nullptr) {
    run.why_not = std::string("popen: ") + std::strerror(errno);
    return run;
  }
  std::string output;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, child)) > 0) output.append(buffer, got);
  const int status = ::pclose(child);
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The shell's codes for a command it cannot execute (126) or find (127): reported as a run that
  // was not made, not as a failed test.
  if (run.exit_status == 126 || run.exit_status == 127) {
    run.why_not = "the program cannot be run as user 65534 (" + output.substr(0, 200) + ")";
    return run;
  }
  run.ran = true;
  std::size_t begin = 0;
  while (begin < output.size()) {
    std::size_t end = output.find('\n', begin);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(begin, end - begin);
    // Keeps only lines that begin with the mark, without it: "@@report a" gives "a", and gtest's
    // own output is passed over.
    if (line.rfind(kReportMark, 0) == 0) run.lines.push_back(line.substr(std::strlen(kReportMark)));
    begin = end + 1;
  }
  if (run.exit_status != 0) ADD_FAILURE() << "the run as user 65534 failed:\n" << output;
  return run;
}

std::optional<std::string> OtherUserArgument() {
  const char* value = std::getenv(kArgumentVariable);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ReportToParent(const std::string& line) {
  std::printf("%s%s\n", kReportMark, line.c_str());
  // Output to a pipe is buffered in blocks; flushed, the line reaches the parent even if the child
  // crashes later.
  std::fflush(stdout);
}

}  // namespace replivo::fs::test
