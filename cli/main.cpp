// replivo-update: one update of a destination folder tree from a source tree,
// from a terminal. See UsageText (--help) for the command line.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/options.h"
#include "cli/signal_watcher.h"
#include "cli/update_command.h"
#include "platform/fs/file_system.h"

namespace {

int TerminalWidth() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace replivo;
  using namespace replivo::cli;

  // Before any thread exists, so that all of them inherit the mask.
  const sigset_t watched = BlockStopSignals();
  // A reader that goes away (replivo-update --events | head) must not kill
  // the process half-way through a copy; its output is simply lost.
  std::signal(SIGPIPE, SIG_IGN);

  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::kHelp:
      WriteAll(STDOUT_FILENO, UsageText());
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kUsageError:
      WriteAll(STDERR_FILENO, "replivo-update: " + parsed.error + "\n\n" + UsageText());
      return kExitUsage;
    case ParsedCommandLine::Outcome::kRun:
      break;
  }

  const Options& options = parsed.options;
  if (!fs::Default().FolderExists(options.source)) {
    WriteAll(STDERR_FILENO, "No folder " + options.source + "\n");
    return kExitUsage;
  }

  const bool terminal = !options.events && isatty(STDOUT_FILENO) == 1;
  Console console(STDOUT_FILENO, STDERR_FILENO, terminal);
  UpdateCommand command(options, console, TerminalWidth);
  int status;
  {
    SignalWatcher watcher(watched, [&command](int signal) { command.Interrupt(signal); });
    status = command.Execute();
  }
  return status;
}
