// Paths between the rest of the program (UTF-8, either separator) and the
// wide Win32 calls.
//
// LongPath makes the form that every wide call takes at any length: the
// full path, with '\' only, "." and ".." resolved, and "\\?\" (or
// "\\?\UNC\" for a share) in front, so that the 260-character limit of the
// plain form does not apply. A path that already starts with "\\?\" is
// taken as it is, since the OS parses nothing in it.
#pragma once

#include <string>
#include <string_view>

namespace replivo::fs::win32 {

// 0, or ERROR_NO_UNICODE_TRANSLATION for bytes that are not UTF-8.
int ToWide(std::string_view utf8, std::wstring& wide);
// Unpaired surrogates (which NTFS allows in names) become U+FFFD.
std::string ToUtf8(std::wstring_view wide);

// 0 or a GetLastError number. An empty path is the root of the current
// drive; trailing separators are dropped, except the root's own.
int LongPath(std::string_view utf8, std::wstring& path);

}  // namespace replivo::fs::win32
