#include "platform/fs/file_system.h"
#include "platform/fs/win32_api.h"

namespace replivo::fs {

bool IsWriteFailure(int error) {
  // ERROR_HANDLE_DISK_FULL is what a write on a full FAT or network volume
  // reports, ERROR_DISK_FULL what NTFS does; ERROR_WRITE_PROTECT a locked
  // SD card or a read-only medium.
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == ERROR_WRITE_PROTECT;
}

bool IsDestinationWide(int error) {
  // ERROR_NOT_READY: a drive whose medium is out; ERROR_DEV_NOT_EXIST: a
  // network share or a USB drive that is gone.
  return IsWriteFailure(error) || error == ERROR_NOT_READY || error == ERROR_DEV_NOT_EXIST;
}

}  // namespace replivo::fs
