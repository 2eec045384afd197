// A path made usable by the *at calls whatever its length. The kernel takes
// at most PATH_MAX bytes in one path argument; a longer path is reached by
// opening its folder a piece at a time (each piece shorter than PATH_MAX,
// relative to the folder the piece before opened) and naming the last
// component relative to that folder.
//
//   AtPath at(calls, path);
//   if (at.error() != 0) return at.error();
//   calls.Fstatat(at.dirfd(), at.name(), &info, 0);
//
// Only one descriptor is held at a time, also while the pieces are opened.
// The folders on the way are opened with O_PATH, so, as for a short path,
// only search permission is needed on them. A single name longer than
// PATH_MAX cannot be reached (ENAMETOOLONG), nor can one longer than the file
// system's NAME_MAX (the call on it says so).
//
// Threads: an object belongs to one thread; the calls may be shared.
#pragma once

#include <string>

#include "platform/fs/posix_calls.h"

namespace replivo::fs {

class AtPath {
 public:
  // `path` is kept by reference: it must outlive the object.
  AtPath(PosixCalls& calls, const std::string& path);
  ~AtPath();
  AtPath(const AtPath&) = delete;
  AtPath& operator=(const AtPath&) = delete;

  // AT_FDCWD with the whole path as name when the path is shorter than
  // PATH_MAX; otherwise an open descriptor of the path's folder.
  int dirfd() const { return dirfd_; }
  const char* name() const { return name_; }
  // 0, or the errno of the piece that could not be opened.
  int error() const { return error_; }

 private:
  PosixCalls& calls_;
  int dirfd_;
  const char* name_;
  std::string last_;  // the last component, when the path is split
  int error_ = 0;
};

}  // namespace replivo::fs
