// <windows.h> for this program's Windows code. Include this one instead.
//
// The header defines CopyFile and ReplaceFile as macros (CopyFileW, ...),
// which would rename the FileSystem verbs of those names in every file that
// sees both; this program
// never calls the Win32 functions by their generic names.
#pragma once

#include <windows.h>

#undef CopyFile
#undef ReplaceFile
