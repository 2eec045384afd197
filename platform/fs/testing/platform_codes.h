// Which platform the tests are built for, and the codes its backend gives
// for a path that is not there, for the few cases that only make sense with
// one platform's spelling (a colon in a name, POSIX separators in a string
// rule) and for the doubles that answer as the backend would.
#pragma once

#include <cerrno>

namespace replivo::fs::test {

#ifdef _WIN32
inline constexpr bool kWindows = true;
// Nothing of the last name of the path: ERROR_FILE_NOT_FOUND.
inline constexpr int kMissingFileCode = 2;
// A folder on the way to it is missing (what a copy into a folder that is
// not there fails with): ERROR_PATH_NOT_FOUND.
inline constexpr int kMissingFolderCode = 3;
#else
inline constexpr bool kWindows = false;
inline constexpr int kMissingFileCode = ENOENT;
inline constexpr int kMissingFolderCode = ENOENT;
#endif

}  // namespace replivo::fs::test
