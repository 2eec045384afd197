// Shortening a path to a width for the from/to text: folders are cut from
// the front, one at a time, and replaced by a ".../" mark, until the text
// fits; the bare name is the last resort and is returned even when it is
// still too wide. A path that fits comes back unchanged.
//
//   /home/ann/Dir/Sub/file.txt -> /.../Dir/Sub/file.txt -> /.../Sub/file.txt
//     -> /.../file.txt -> .../file.txt -> file.txt
//
// and on Windows, whose paths may start with a drive:
//
//   C:\Program Files\Dir\file.txt -> C:\...\Dir\file.txt -> C:\...\file.txt
//     -> ...\file.txt -> file.txt
//
// Threads: any; `measurer` belongs to the calling thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/fs/file_system.h"
#include "platform/host/host.h"

namespace replivo {

// The ".../" mark left where folders were cut ("...\\" on Windows).
inline constexpr std::string_view kCutMark = fs::kSeparator == '/' ? ".../" : "...\\";
// Whether paths may start with a drive designator ("C:"), which shortening
// keeps in front until only the name is left.
inline constexpr bool kHasDrives = fs::kSeparator == '\\';

// The width of `text`: pixels through `measurer`, or its number of
// characters when there is none (UTF-8 sequences count as one character).
int TextWidth(host::TextMeasurer* measurer, std::string_view text);

// `path` shortened to `width` (see above).
std::string ShortenPath(std::string_view path, host::TextMeasurer* measurer, int width);

// One step of the shortening on a folder part (ending in a separator):
// drops its first folder after the leading separator, if any, and puts the
// mark in its place; an earlier mark is dropped with it. "/" and a part with
// a single folder become empty.
void CutFirstFolder(std::string& folder_part);

}  // namespace replivo
