/*
 * Builds backend and settings over one `calls`, declared first and so constructed before them.
 */
#include "platform/fs/testing/faulty_file_system.h"

#include "platform/fs/file_system_posix.h"

namespace replivo::fs {

FaultyFileSystemParts::FaultyFileSystemParts()
    : backend(NewPosixFileSystem(calls)), settings(NewPosixSettingsDisk(calls)) {}

}  // namespace replivo::fs
