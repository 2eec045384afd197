// The program's one command-line rule: a first argument "/ih" asks for the
// information box instead of the window.
//
// Only the first argument after the program's path is looked at. An argument
// longer than one character that both begins and ends with a double quote
// loses that one pair of quotes first (on POSIX the shell has already split
// and unquoted the line, so this only concerns quotes that reach the program
// literally). The comparison is exact: same letters, same case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace replivo {

// The arguments after the program's path, as the program received them.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// `argument` without one pair of surrounding double quotes.
std::string_view Unquoted(std::string_view argument);

// True when `arguments` (without the program's path) ask for the
// information box.
bool AsksForInformation(const std::vector<std::string>& arguments);

}  // namespace replivo
