// replivo-update: one update of a destination folder tree from a source tree,
// from a terminal. See UsageText (--help) for the command line.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/exclude_filter.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/signal_watcher.h"
#include "cli/update_command.h"
#include "platform/host/standard_streams.h"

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

  // Before any file is opened, so that none takes the number of a closed
  // standard descriptor and receives what the command prints.
  host::OpenClosedStandardStreams();
  // Before any thread exists, so that all of them inherit the mask.
  const sigset_t watched = BlockStopSignals();
  // A reader that goes away (replivo-update --events | head) must not kill
  // the process half-way through a copy; its output is simply lost.
  std::signal(SIGPIPE, SIG_IGN);

  ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::kHelp:
      WriteAll(STDOUT_FILENO, UsageText());
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kVersion:
      WriteAll(STDOUT_FILENO, VersionText());
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kUsageError:
      WriteAll(STDERR_FILENO, UsageErrorText(parsed.error));
      return kExitUsage;
    case ParsedCommandLine::Outcome::kRun:
      break;
  }

  Options& options = parsed.options;
  for (const std::string& file : options.exclude_from) {
    if (const int error = ReadPatternFile(file, options.exclude); error != 0) {
      WriteAll(STDERR_FILENO, PathRefusal(file, error) + "\n");
      return kExitUsage;
    }
  }

  const bool terminal = !options.events && !options.quiet && isatty(STDOUT_FILENO) == 1;
  Console console(STDOUT_FILENO, STDERR_FILENO, terminal);
  UpdateCommand command(options, console, TerminalWidth);
  int status;
  {
    SignalWatcher watcher(watched, [&command](int signal) { command.Interrupt(signal); });
    status = command.Execute();
  }
  return status;
}
