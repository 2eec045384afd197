// The destination folder, made ready before the engine is built, so that a
// DEST that cannot work is one message rather than one error per file.
#pragma once

#include <string>

#include "platform/fs/file_system.h"

namespace replivo::cli {

// 0 when `dest` is a folder afterwards; otherwise the error code that stands
// in the way: fs::kNotFolderCode when it, or a folder above it, is something
// else; a not-found code (fs::IsNotFound) when the folder it goes in is
// missing, since only DEST itself is ever made (a stick that is not mounted
// must not have its tree made on the disk below); or what looking or making
// the folder met. A missing DEST is made unless `make` is false (a dry run),
// which only looks. `dest` must not be empty.
int PrepareDestination(fs::FileSystem& disk, const std::string& dest, bool make);

}  // namespace replivo::cli
