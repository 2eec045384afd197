// The folders a settings file name can refer to: the program's own folder
// and the three folders of the name markers. Each answer ends in the
// separator, so a name can be put right behind it.
//
// On Windows they are the folders the markers are named after:
//   "%windir%" -> GetWindowsDirectoryW   "%tmpdir%" -> GetTempPathW
//   "%sysdir%" -> GetSystemDirectoryW
// and the program's folder comes from GetModuleFileNameW.
//
// On POSIX the markers stand for the nearest folders of their kind:
//   "%windir%" -> "/etc/"      the system's own settings, as the Windows
//                              folder held them
//   "%tmpdir%" -> $TMPDIR when set and not empty, else "/tmp/"
//   "%sysdir%" -> "/usr/lib/"  the system's shared libraries, as the system
//                              folder held them
//
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace replivo::profile {

// The folder of the running executable (from /proc/self/exe or
// GetModuleFileNameW), or the folder
// set by OverrideProgramFolder. Empty when the executable cannot be found,
// so that a bare name is then taken from the current folder.
std::string ProgramFolder();

// Puts `folder` in place of the executable's folder (a separator is added
// when it lacks one); an empty `folder` goes back to the executable's.
// Meant for tests, whose executable does not live where their files do.
void OverrideProgramFolder(std::string folder);

// The user's own folder for settings files: $XDG_CONFIG_HOME when it is set
// to an absolute path, else $HOME/.config; empty when neither is known.
std::string UserConfigFolder();

// Whether a new file could be made in `folder` now: it exists, and neither
// its permissions nor a read-only file system forbid writing there.
bool FolderAcceptsNewFiles(const std::string& folder);

// Whether `folder` (a program's folder, ending in the separator) is where
// programs are installed for every user, so that no user's settings belong
// beside a program there, not even root's, who may write anywhere: a folder
// at or below one of the system's install folders (UnderSystemPrefix), or,
// on POSIX, a folder that the effective user does not own. Ownership is no
// sign on Windows: a stick's FAT has none, and an unpacked copy is the
// user's anyway.
bool IsSystemFolder(const std::string& folder);
// Whether the absolute path `folder` lies at or below one of the system's
// install folders, by the path alone: on POSIX /usr, /opt, /snap, /bin,
// /sbin, /lib, /lib32, /lib64 and /libx32; on Windows the Program Files
// folders and the Windows folder, compared without regard to case.
bool UnderSystemPrefix(std::string_view folder);

std::string WindowsFolder();
std::string TempFolder();
std::string SystemFolder();

}  // namespace replivo::profile
