// replivo-update: one update of a destination folder tree from a source tree,
// from a terminal. See UsageText (--help) for the command line. What differs
// between the systems (the arguments' encoding, the console, the stop
// requests) is platform/host's.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/update_command.h"
#include "platform/host/command_line.h"
#include "platform/host/standard_streams.h"
#include "platform/host/stop_requests.h"
#include "platform/host/terminal.h"

int main(int argc, char** argv) {
  using namespace replivo;
  using namespace replivo::cli;
  using host::kStandardError;
  using host::kStandardOutput;
  using host::WriteAll;

  // Before any file is opened, so that none takes the number of a closed
  // standard stream and receives what the command prints.
  host::OpenClosedStandardStreams();
  // Before any thread exists, so that all of them inherit the signal mask.
  host::PrepareStopRequests();
  host::PrepareStandardOutput();

  std::vector<std::string> arguments = host::CommandLine(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program's path
  ParsedCommandLine parsed = ParseCommandLine(arguments);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::kHelp:
      WriteAll(kStandardOutput, UsageText());
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kVersion:
      WriteAll(kStandardOutput, VersionText());
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kUsageError:
      WriteAll(kStandardError, UsageErrorText(parsed.error));
      return kExitUsage;
    case ParsedCommandLine::Outcome::kRun:
      break;
  }

  Options& options = parsed.options;
  const bool terminal = !options.events && !options.quiet && host::IsTerminal(kStandardOutput);
  Console console(kStandardOutput, kStandardError, terminal);
  const auto width = [] { return host::TerminalWidth(kStandardOutput); };
  // A console that cannot erase a line gets it overwritten with blanks.
  if (terminal && !host::EnableTerminalSequences(kStandardOutput)) console.EraseWithBlanks(width());
  UpdateCommand command(options, console, width);
  int status;
  {
    host::StopRequests requests([&command](int signal) { command.Interrupt(signal); });
    status = command.Execute();
  }
  return status;
}
