// The folder of the running executable, with its trailing separator; empty
// when it cannot be found. Each platform's system-folder backend defines it;
// program_folder.cpp puts the tests' override in front of it.
#pragma once

#include <string>

namespace replivo::profile {

std::string ExecutableFolder();

}  // namespace replivo::profile
