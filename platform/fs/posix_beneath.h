// A folder opened below another one without leaving it through a link: the
// POSIX side of FileSystem::OpenFolderBeneath, over a PosixCalls table.
//
// In one call where the kernel has openat2 (5.6 and later), with
// RESOLVE_BENEATH: the kernel refuses a link, "..", or a folder moved away
// meanwhile, that would take the lookup out of the root (EXDEV), and any
// magic link of /proc. Elsewhere, and for what the call cannot take (a path
// past PATH_MAX, an absolute link), one name at a time from the root, each
// opened with O_NOFOLLOW: a link met on the way is read and its text
// followed in its place, a ".." going back to the root and down again by
// the names it came through (never up through the folder's own "..", which
// a folder moved out of the root would lead outside). A ".." above the root
// is outside; an absolute link is followed only when its text starts with
// the root's own path (from /proc/self/fd), the rest then taken from the
// root. At most 40 links, as the kernel's lookups (ELOOP).
//
// Only one descriptor is held at a time besides the root's, so a deep
// folder costs no more descriptors than a shallow one.
//
// Threads: any thread; `no_openat2` may be shared by all callers.
#pragma once

#include <atomic>
#include <string>

#include "platform/fs/posix_calls.h"

namespace replivo::fs {

// An O_PATH descriptor of the folder `relative` (names below `root`
// joined with '/'; empty: the root again), or -1 with `error` (EXDEV: a
// link leads outside the root; ENOTDIR: a name on the way is a file). Once
// openat2 answered ENOSYS, `no_openat2` is set and only the walk by names is
// used.
int OpenFolderBeneathPosix(PosixCalls& calls, int root, const std::string& relative,
                           std::atomic<bool>& no_openat2, int& error);

}  // namespace replivo::fs
