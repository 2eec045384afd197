// The program's command line as UTF-8, the program's path first.
//
// On POSIX that is argv as the shell split it. On Windows the `argc`/`argv`
// of main are the runtime's conversion to the ANSI code page, which loses
// every character outside it; the wide command line is taken instead, split
// and unquoted by the system's rules.
#pragma once

#include <string>
#include <vector>

namespace replivo::host {

std::vector<std::string> CommandLine(int argc, char** argv);

}  // namespace replivo::host
