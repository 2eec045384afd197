// The POSIX file copy behind FileSystem::CopyFile, written over a PosixCalls
// table so that tests can break single system calls under the real algorithm.
//
// What it guarantees, beyond the FileSystem contract:
// - The source is looked at before it is opened, and opened (with
//   O_NONBLOCK) only when it is a regular file, so that a named pipe, socket
//   or device is never opened at all: opening some devices has effects of its
//   own (a watchdog starts counting, a tape rewinds when closed). Should it
//   turn into one between the two steps, fstat on the non-blocking
//   descriptor still refuses it before anything is read. A folder fails with
//   EISDIR, anything else that is not a regular file with EINVAL.
// - The data goes into a file no other name leads to until it is complete:
//   an unnamed file (O_TMPFILE) in the destination's folder, linked under the
//   destination's name once complete; where the file system has no unnamed
//   files, or the destination exists already, a file
//   ".replivo-<pid>-<n>-<random>.tmp" beside the destination (created or
//   linked O_EXCL-style, so nothing already there is ever written through)
//   renamed over it. Either way the file has the source's permission bits and
//   access and modification times before the destination's name leads to it.
//   A crash can leave such a named file behind, never a partial destination;
//   an unnamed file goes with the crashed process.
// - Permission bits are the 0777 bits: set-user-ID, set-group-ID and sticky
//   are dropped, since the copy belongs to whoever runs it (a set-ID program
//   copied by root would otherwise gain root's rights). They are best effort:
//   a destination that cannot hold them (fchmod gives ENOSYS, EOPNOTSUPP,
//   EPERM or EINVAL, as FAT and exFAT drivers do) does not fail the copy.
//   The times are not: the next run's newer-than test needs them.
// - Holes stay holes: a sparse source's data is found with SEEK_DATA and
//   SEEK_HOLE and only that is copied.
// - A source that changes while it is copied fails with EAGAIN: once the
//   data is copied, the open source's size, modification time and change
//   time are compared with what they were when it was opened; on any
//   difference the copy is dropped and the older destination stays. A later
//   run, when the file is quiet, copies it.
// - The cancel flag is polled before anything is opened and before every
//   chunk; once set, the copy fails with ECANCELED.
// - `progress` is called after every chunk with (total, copied); copied
//   grows and ends at total (the size, holes counted as copied). A file of
//   size 0 has no chunk, so no call.
// - Paths of any length work: past PATH_MAX both are reached through their
//   folder's descriptor (posix_long_path.h).
// - Nothing is flushed to stable storage (no fsync): that would cost more
//   than the whole copy of a small file. The link or rename still guarantees
//   that readers see either the old file or the complete new one. A copy
//   given a write-back (a run that flushes) starts the write-back of its
//   data once it is written, before it is put in place, and the run's one
//   syncfs per file system waits for all of them (posix_write_back.h).
//
// What a file system said about itself (whether it is local, whether it has
// unnamed files) is remembered per thread only over the table of the real
// OS, so that a test's table sees every call it breaks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/fs/file_system.h"
#include "platform/fs/posix_calls.h"
#include "platform/fs/posix_write_back.h"

namespace replivo::fs {

// Bytes asked of one copy_file_range call: big enough that system call
// overhead vanishes next to the copy (a 1 GiB file takes 128 calls), small
// enough that progress and the cancel flag are looked at a few times a
// second even on a slow USB stick.
inline constexpr std::size_t kCopyChunk = std::size_t{8} << 20;

// Returns 0 or an errno value (EAGAIN: the source changed during the copy).
// `write_back`: null, or the run's, for a flushed copy.
int CopyFilePosix(PosixCalls& calls, const std::string& source, const std::string& destination,
                  const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                  PosixWriteBack* write_back = nullptr);
// The same for `name` in the folder open as `source_folder` to `name` in the
// folder open as `dest_folder` (descriptors, O_PATH will do), without
// resolving either folder's path again. With `new_name` (CopyNewFileAt),
// nothing is replaced: the unnamed file is linked in, a named one linked
// under the destination's name and its own name removed, either failing
// with EEXIST on a name there; only where the file system has no links is
// the name looked at and the file renamed into place, as close to the look
// as can be. The named file takes the final permission bits at once.
int CopyFileAtPosix(PosixCalls& calls, int source_folder, int dest_folder, const std::string& name,
                    const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                    PosixWriteBack* write_back = nullptr, bool new_name = false);

// What CopyFilePosix of `source` would meet on the source's side (see
// FileSystem::CheckReadable): the copy's own opening of its source, then a
// close. 0 or the errno value the copy would fail with.
int CheckReadablePosix(PosixCalls& calls, const std::string& source);
// The same for `name` relative to the folder descriptor `folder` (AT_FDCWD,
// or one opened with O_PATH).
int CheckReadableAtPosix(PosixCalls& calls, int folder, const char* name);

}  // namespace replivo::fs
