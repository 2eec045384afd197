// replivo-update.exe: the command on Windows. The same command as main.cpp
// on POSIX; what differs is the console: the stop comes from
// SetConsoleCtrlHandler instead of signals, the arguments from the wide
// command line, and the live line needs the console's virtual-terminal mode
// (or is redrawn with carriage returns and blanks where that is refused).
#include <fcntl.h>
#include <io.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/exclude_filter.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/update_command.h"
#include "platform/fs/file_system.h"
#include "platform/fs/win32_api.h"
#include "platform/fs/win32_path.h"
#include "platform/host/standard_streams.h"

#include <shellapi.h>  // after <windows.h>, which it needs

namespace {

using replivo::cli::UpdateCommand;

// The run the console's stop events go to, and whether it has ended. The
// handler runs on a thread of its own that the system starts.
std::mutex run_mutex;
std::condition_variable run_ended;
UpdateCommand* running = nullptr;
bool finished = false;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // Ctrl-C is SIGINT's case (exit 130); Ctrl-Break and the console going
  // away are requests to end, SIGTERM's (exit 143).
  const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  std::unique_lock lock(run_mutex);
  if (running != nullptr) running->Interrupt(signal);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Closing the console, logging off, shutting down: the process is ended
  // as soon as this returns, so wait (the system allows a few seconds) for
  // the pass to wind down and take its temporary file away.
  run_ended.wait_for(lock, std::chrono::seconds(4), [] { return finished; });
  return TRUE;
}

std::vector<std::string> Arguments() {
  // The wide command line: UTF-8 whatever the code page the process got.
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(replivo::fs::win32::ToUtf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

int ConsoleWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return width;
  }
  return 80;
}

// Turns on the console's virtual-terminal processing; false where the
// console refuses it.
bool EnableVirtualTerminal(HANDLE out) {
  DWORD mode = 0;
  if (!::GetConsoleMode(out, &mode)) return false;
  return ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

int main() {
  using namespace replivo;
  using namespace replivo::cli;

  // Before any file is opened, so that none takes the number of a missing
  // standard handle and receives what the command prints.
  host::OpenClosedStandardStreams();
  // Lines end as written ("\n"), not as the C runtime's text mode would
  // have them; the bytes are UTF-8, which the console is told.
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);

  ParsedCommandLine parsed = ParseCommandLine(Arguments());
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::kHelp:
      WriteAll(1, UsageText());
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kVersion:
      WriteAll(1, VersionText());
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kUsageError:
      WriteAll(2, UsageErrorText(parsed.error));
      return kExitUsage;
    case ParsedCommandLine::Outcome::kRun:
      break;
  }

  Options& options = parsed.options;
  for (const std::string& file : options.exclude_from) {
    if (const int error = ReadPatternFile(file, options.exclude); error != 0) {
      WriteAll(2, PathRefusal(file, error) + "\n");
      return kExitUsage;
    }
  }

  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const bool terminal = !options.events && !options.quiet && IsConsole(out);
  Console console(1, 2, terminal);
  if (terminal && !EnableVirtualTerminal(out)) console.EraseWithBlanks(ConsoleWidth());
  UpdateCommand command(options, console, ConsoleWidth);
  {
    std::lock_guard lock(run_mutex);
    running = &command;
  }
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  const int status = command.Execute();
  {
    std::lock_guard lock(run_mutex);
    running = nullptr;
    finished = true;
  }
  run_ended.notify_all();
  return status;
}
