#include <cerrno>

#include "platform/fs/file_system.h"

namespace replivo::fs {

bool IsWriteFailure(int error) { return error == ENOSPC || error == EDQUOT || error == EROFS; }

bool IsDestinationWide(int error) {
  // ESTALE: an NFS share whose export went away; ENOTCONN: a FUSE or CIFS
  // mount whose server or daemon is gone; ENODEV, EIO: a device pulled.
  return IsWriteFailure(error) || error == EIO || error == ENODEV || error == ENOTCONN || error == ESTALE;
}

}  // namespace replivo::fs
