// The POSIX file copy behind FileSystem::CopyFile, written over a PosixCalls
// table so that tests can break single system calls under the real algorithm.
//
// What it guarantees, beyond the FileSystem contract:
// - The source is looked at with stat before it is opened, and opened with
//   O_NONBLOCK only when it is a regular file, so that a named pipe, socket
//   or device is never opened at all (opening some devices has effects of
//   its own). Should it turn into one between the two steps, fstat on the
//   non-blocking descriptor still refuses it before anything is read.
//   A folder fails with EISDIR, anything else that is not a regular file
//   with EINVAL.
// - The data goes into a new file ".replivo-<pid>-<n>-<random>.tmp" in the
//   destination's folder (created O_EXCL, so nothing already there is ever
//   written through), which then gets the source's permission bits and
//   access and modification times and is renamed over the destination. A
//   crash can leave such a file behind, never a partial destination.
// - Permission bits are the 0777 bits: set-user-ID, set-group-ID and sticky
//   are dropped, since the copy belongs to whoever runs it (a set-ID program
//   copied by root would otherwise gain root's rights). A destination file
//   system that cannot hold permission bits at all (fchmod gives EPERM or
//   EOPNOTSUPP, as FAT does) does not fail the copy.
// - The cancel flag is polled before anything is opened and after every
//   chunk; once set, the copy fails with ECANCELED.
// - `progress` is called after every chunk with (total, copied); copied
//   grows and ends at total. A file of size 0 has no chunk, so no call.
// - Nothing is flushed to stable storage (no fsync): that would cost more
//   than the whole copy of a small file. The rename still guarantees that
//   readers see either the old file or the complete new one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/fs/file_system.h"
#include "platform/fs/posix_calls.h"

namespace replivo::fs {

// Bytes asked of one copy_file_range call: big enough that system call
// overhead vanishes next to the copy (a 1 GiB file takes 128 calls), small
// enough that progress and the cancel flag are looked at a few times a
// second even on a slow USB stick.
inline constexpr std::size_t kCopyChunk = std::size_t{8} << 20;

// Returns 0 or an errno value.
int CopyFilePosix(PosixCalls& calls, const std::string& source, const std::string& destination,
                  const CopyProgress& progress, const std::atomic<std::int32_t>* cancel);

}  // namespace replivo::fs
