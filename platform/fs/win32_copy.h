// The Windows file copy behind FileSystem::CopyFile, written over a
// Win32Calls table so that tests can break single calls under the real
// algorithm. The program's own loop rather than CopyFileExW: its progress and
// cancel are then the same on every system (wine's CopyFileExW, for one,
// neither reports progress nor stops).
//
// What it guarantees, beyond the FileSystem contract:
// - The source is opened for reading with the sharing of reading and
//   deleting only: while another program has it open for writing the open
//   fails with ERROR_SHARING_VIOLATION (reported, the destination left as
//   it was), and while the copy runs no program can open it for writing, so
//   a copy is never a mix of two versions. A source that is not a file on a
//   disk (a device, a pipe, a console) fails with ERROR_INVALID_PARAMETER
//   before anything is read; a folder fails as Windows refuses to open it,
//   with ERROR_ACCESS_DENIED.
// - The data goes into a new file ".replivo-<pid>-<n>-<random>.tmp" in the
//   destination's folder (CREATE_NEW, so nothing already there is ever
//   written through), which gets the source's last-write time (to the 100 ns
//   of the file system), then the source's attributes (read-only, hidden,
//   system, archive, not-indexed, as Windows' own copy keeps them), and is
//   moved over the destination with MoveFileExW(MOVEFILE_REPLACE_EXISTING).
//   A read-only destination is thus refused as Windows refuses it. On every
//   failure the temporary file is removed (its attributes cleared first, as
//   a read-only file cannot be deleted).
// - The cancel flag is polled before anything is opened and after every
//   chunk; once set, the copy fails with kCancelledCode.
// - `progress` is called after every chunk with (total, copied); a file of
//   size 0 has no chunk, so no call.
// - Nothing is flushed to stable storage (FlushFileBuffers would cost more
//   than the copy of a small file); the move still shows readers the old
//   file or the whole new one.
// - Error codes are GetLastError numbers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fs/file_system.h"
#include "platform/fs/win32_calls.h"

namespace replivo::fs {

// Bytes of one ReadFile: large enough that the calls cost nothing next to the
// data, small enough that progress and the cancel flag are looked at several
// times a second on a slow stick.
inline constexpr std::size_t kWin32CopyChunk = std::size_t{1} << 20;

// Returns 0 or a GetLastError number.
// With `flush` (a run that flushes), the copy is flushed to the device
// (FlushFileBuffers) before it is put in place, so that an older copy is
// only ever replaced by data that is on the disk.
int CopyFileWin32(Win32Calls& calls, const std::string& source, const std::string& destination,
                  const CopyProgress& progress, const std::atomic<std::int32_t>* cancel, bool flush = false);

// What CopyFileWin32 of `source` would meet on the source's side (see
// FileSystem::CheckReadable): the copy's own opening of its source, then a
// close. 0 or the GetLastError number the copy would fail with.
int CheckReadableWin32(Win32Calls& calls, const std::string& source);

}  // namespace replivo::fs
