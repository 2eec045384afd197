// The file path rule of the settings store: where a file name setting puts
// its file.
//
// 1. Each "%windir%", "%tmpdir%" and "%sysdir%" in the name becomes its
//    folder (system_folders.h), ending in a separator. The markers are found
//    case-sensitively, left to right, and the inserted folder is not searched
//    again.
// 2. A result without a folder separator is a bare name. A program that
//    runs from a system folder (IsSystemFolder: installed for every user,
//    under /usr or /opt, in Program Files, or in any folder that the user
//    does not own) keeps it in the user's settings folder,
//    UserProfileFolder(), which the store makes when it first saves there;
//    a file of that name beside such a program is neither read nor written
//    (it may be a file that root's run left there, holding root's folders).
//    A copy the user unpacked or built keeps it in its own folder when that
//    folder accepts new files or already holds a file of that name (a
//    portable copy keeps its settings beside itself), else, as for a copy
//    on a read-only disk, in the user's settings folder too. Any other
//    result is used as it is (relative to the current folder when it does
//    not begin with a separator). The current folder never decides where a
//    bare name goes.
//
// The rule looks at the disk, so its answer can change between two calls;
// the store asks afresh on each load and each save.
#pragma once

#include <string>
#include <string_view>

namespace replivo::profile {

std::string ReplaceFolderMarkers(std::string_view name);

// The full path of the settings file named `name`, built afresh on each call.
// Empty when the file has no place: a bare name, a program in a system
// folder, and no user's folder known.
std::string ProfilePath(std::string_view name);

// The user's settings folder of this program, UserConfigFolder() + "replivo/",
// ending in the separator; empty when the user's folder is not known (a bare
// name then stays in the program's folder).
std::string UserProfileFolder();

}  // namespace replivo::profile
