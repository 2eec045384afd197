// The program's standard output and error as a terminal command needs them:
// whether a descriptor is a terminal and how wide it is, writing every byte,
// and the output set up for UTF-8 bytes written as they are.
//
// Descriptors are the C runtime's numbers (1 and 2 for output and error) on
// every system. Threads: any function may be called from any thread;
// PrepareStandardOutput first thing in main, before any thread exists.
#pragma once

#include <string_view>

namespace replivo::host {

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Makes the standard output and error take the program's bytes unchanged:
// on POSIX a reader that goes away (a pipe into `head`) costs only the
// output, not the process half-way through a copy; on Windows the runtime's
// text mode is turned off (lines end in "\n" as written) and the console is
// told that the bytes are UTF-8.
void PrepareStandardOutput();

// True when `fd` is a terminal (on Windows: a console).
bool IsTerminal(int fd);

// The terminal's width in columns; 80 when `fd` is no terminal or does not
// tell.
int TerminalWidth(int fd);

// Lets the terminal on `fd` understand the erase-line sequence (ESC [ K).
// A POSIX terminal always does; a Windows console does once its
// virtual-terminal processing is on, which this turns on. False when the
// console refuses it.
bool EnableTerminalSequences(int fd);

// Writes all of `data` to `fd`, retrying after signals and partial writes.
// False when the descriptor refused (the error is dropped).
bool WriteAll(int fd, std::string_view data);

}  // namespace replivo::host
