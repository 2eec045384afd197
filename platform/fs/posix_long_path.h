// Paths longer than PATH_MAX, for the *at system calls.
//
// The kernel refuses a path of PATH_MAX bytes or more in any single call
// (ENAMETOOLONG), however short each of its names. A path that long is
// reached by opening its folder in pieces, each shorter than PATH_MAX, each
// relative to the one before, and then naming the last component relative
// to that folder's descriptor.
//
// Thread rules: an AtPath belongs to the thread that made it; several may
// exist at once on different threads.
#pragma once

#include <string>

#include "platform/fs/posix_calls.h"

namespace replivo::fs {

// A path split for the *at calls: `dirfd` is AT_FDCWD and `name` the whole path when the path is shorter than
// PATH_MAX; otherwise `dirfd` is an open descriptor of the path's folder (opened piece by piece with openat, so any
// length works) and `name` the last component. Closes what it opened.
//
// The folder is opened with O_PATH: only the right to search each folder on
// the way is needed, as for a short path, not the right to list them. Links
// on the way are followed, as the kernel follows them in a short path; the
// last component is left to the call it is handed to. For a short path,
// `name` points into `path`, which must outlive the object.
class AtPath {
 public:
  AtPath(PosixCalls& calls, const std::string& path);  // check error() after
  ~AtPath();
  AtPath(const AtPath&) = delete;
  AtPath& operator=(const AtPath&) = delete;

  int dirfd() const { return dirfd_; }
  const char* name() const { return name_; }
  int error() const { return error_; }  // 0 or errno

 private:
  PosixCalls& calls_;
  int dirfd_;
  const char* name_ = "";
  std::string long_name_;  // the last component of a long path
  int error_ = 0;
};

}  // namespace replivo::fs
