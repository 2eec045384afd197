// replivo: the window program. The arguments are UTF-8 on every system
// (platform/host's command line), the program's path first.
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/host/command_line.h"
#include "platform/host/standard_streams.h"

int main(int argc, char** argv) {
  replivo::host::OpenClosedStandardStreams();
  std::vector<std::string> arguments = replivo::host::CommandLine(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return replivo::HiAsm(static_cast<int>(arguments.size()), pointers.data());
}
