// The file path rule of the settings store: where a file name setting puts
// its file.
//
// 1. Each "%windir%", "%tmpdir%" and "%sysdir%" in the name becomes its
//    folder (system_folders.h), ending in a separator. The markers are found
//    case-sensitively, left to right, and the inserted folder is not searched
//    again.
// 2. A result without a folder separator gets the program's folder in front;
//    any other result is used as it is (relative to the current folder when
//    it does not begin with a separator). The current folder never decides
//    where a bare name goes.
#pragma once

#include <string>
#include <string_view>

namespace replivo::profile {

std::string ReplaceFolderMarkers(std::string_view name);

// The full path of the settings file named `name`, built afresh on each call.
std::string ProfilePath(std::string_view name);

}  // namespace replivo::profile
