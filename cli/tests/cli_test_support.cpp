/*
 * Runs programs as child processes for the tests and collects what they print and how they end.
 * Command lines become argument vectors for one spawn routine, which gives the child its three
 * standard descriptors and a clean signal state. A complete run goes through pipes: spawn, close
 * the parent's write ends, read both outputs to their end, then reap the child. Reading and
 * reaping each have their own deadline, and failures are recorded as test failures while the
 * helpers still return a value.
 */
#include "cli/tests/cli_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace replivo::cli::test {

std::string CommandPath() { return REPLIVO_UPDATE_PATH; }

static std::vector<std::string> WithCommand(const std::vector<std::string>& args) {
  std::vector<std::string> argv{CommandPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

pid_t StartCommand(const std::vector<std::string>& args, int out_fd, int err_fd) {
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = StartProgram(WithCommand(args), {null, out_fd, err_fd});
  close(null);
  return pid;
}

// The result ends in setpriv's options, so the program to run and its arguments have to follow it.
std::optional<std::vector<std::string>> AsUnprivilegedUser() {
  for (const char* path : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (access(path, X_OK) == 0) {
      return std::vector<std::string>{path, "--reuid=" + std::to_string(kUnprivilegedUser),
                                      "--regid=" + std::to_string(kUnprivilegedUser), "--clear-groups"};
    }
  }
  return std::nullopt;
}

pid_t StartProgram(const std::vector<std::string>& argv_strings, const std::array<int, 3>& standard) {
  // argv points into these strings, so they must stay unchanged until posix_spawn has returned.
  std::vector<std::string> copies = argv_strings;
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Moved out of the way first, so that one given as 0, 1 or 2 survives the
  // others' dup2 and close.
  for (int fd = 0; fd < 3; ++fd) {
    // With out as 2 and err as 1, a direct dup2 would lose one of them; here 2 goes to 11 and 1 to
    // 12 before either target is overwritten.
    if (standard[fd] >= 0) posix_spawn_file_actions_adddup2(&actions, standard[fd], 10 + fd);
  }
  for (int fd = 0; fd < 3; ++fd) {
    if (standard[fd] >= 0) {
      // dup2 leaves close-on-exec off on the copy, so descriptors opened with O_CLOEXEC reach the
      // program as 0 to 2.
      posix_spawn_file_actions_adddup2(&actions, 10 + fd, fd);
      posix_spawn_file_actions_addclose(&actions, 10 + fd);
    } else {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
  }
  // The command decides about its signals itself, whatever the test runner
  // left blocked or ignored.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, and BlockStopSignals would then leave it out of
  // the watched set.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR2}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  // No PATH search is done: argv[0] must be a path, and argv_strings must not be empty.
  const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(error);
    return -1;
  }
  return pid;
}

// An exit code comes back as it is, death by a signal as its negative number (SIGTERM gives -15),
// and a pid that never started as -1.
int WaitForExit(pid_t pid) {
  if (pid < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return -WTERMSIG(status);
      return -1;
    }
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "replivo-update did not end within the deadline; killed";
      kill(pid, SIGKILL);
      // Reaps the killed child, so that no zombie stays behind.
      waitpid(pid, &status, 0);
      return -SIGKILL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

namespace {

// Drains the given descriptors until all reach end of file or the deadline.
void Drain(std::vector<std::pair<int, std::string*>> sources) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!sources.empty()) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::seconds(0)) {
      ADD_FAILURE() << "output did not end within the deadline";
      return;
    }
    std::vector<pollfd> polled;
    for (const auto& source : sources) polled.push_back({source.first, POLLIN, 0});
    const int ready = poll(polled.data(), polled.size(),
                           static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
    if (ready < 0 && errno != EINTR) return;
    // Backwards, so that erasing an entry leaves the indexes still to be visited matching
    // `polled`.
    for (std::size_t i = polled.size(); i-- > 0;) {
      // Tests for any event, as a closed write end may report POLLHUP without POLLIN; read then
      // returns 0 and the source is dropped.
      if (polled[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = read(polled[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sources[i].second->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

}  // namespace

std::string ReadToEnd(int fd) {
  std::string text;
  Drain({{fd, &text}});
  return text;
}

Finished RunCommand(const std::vector<std::string>& args) { return RunProgram(WithCommand(args)); }

Finished RunProgram(const std::vector<std::string>& argv) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = StartProgram(argv, {null, out[1], err[1]});
  close(null);
  // While the parent holds a write end, the pipe never reaches end of file.
  close(out[1]);
  close(err[1]);
  Finished finished;
  // Both pipes are read together and before the wait, since a child blocked on a full pipe would
  // not exit.
  Drain({{out[0], &finished.out}, {err[0], &finished.err}});
  close(out[0]);
  close(err[0]);
  finished.exit_code = WaitForExit(pid);
  return finished;
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b", and an empty text gives
// none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace replivo::cli::test
