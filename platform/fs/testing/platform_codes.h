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
// A failure of the destination as a whole that only a write gives
// (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ERROR_WRITE_PROTECT), one that a
// device or a share gone gives to reads too (ERROR_NOT_READY,
// ERROR_DEV_NOT_EXIST), and failures of one file: ERROR_ACCESS_DENIED,
// ERROR_INVALID_NAME (a name the destination refuses).
inline constexpr int kWriteFailureCodes[] = {112, 39, 19};
inline constexpr int kDeviceGoneCodes[] = {21, 55};
inline constexpr int kOneFileCodes[] = {5, 123};
#else
inline constexpr bool kWindows = false;
inline constexpr int kMissingFileCode = ENOENT;
inline constexpr int kMissingFolderCode = ENOENT;
inline constexpr int kWriteFailureCodes[] = {ENOSPC, EDQUOT, EROFS};
inline constexpr int kDeviceGoneCodes[] = {EIO, ENODEV, ENOTCONN, ESTALE};
// Permission denied, a name the destination refuses (too long, not valid there).
inline constexpr int kOneFileCodes[] = {EACCES, ENAMETOOLONG, EINVAL};
#endif

}  // namespace replivo::fs::test
