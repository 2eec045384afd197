// Profile strings: one key of one section of an INI file, read with a
// default and written in place (the file's format: profile_text.h, its
// bytes: code_page.h, in the settings code page of this system).
//
// Only a regular file of at most kFileLimit bytes is read, without waiting
// for anything (fs::SettingsDisk::ReadSmallFile): a pipe, a device, a folder
// or a huge file of that name reads as no file and is never replaced.
//
// The disk side is the file-system layer's settings disk (ReadSmallFile,
// ReplaceFile; fs/settings_disk.h), given to each call: a write replaces the file in one step, the new contents going into a
// temporary file beside it, flushed to the device, which is then renamed
// over the old one. A crash or a full disk therefore leaves the old file or
// the new one, never a part of either. A write that fails in any step leaves
// the file as it was and removes its temporary file.
//
// Thread-safe: writes from the threads of one process are serialised, so
// that two writers of one file never lose each other's key.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/settings_disk.h"
#include "platform/profile/profile_text.h"

namespace replivo::profile {

// The largest settings file that is read: far more than any settings
// need, far less than would hurt to hold.
inline constexpr std::size_t kFileLimit = std::size_t{1} << 20;

// The text of `file` (UTF-8, decoded from the settings code page). nullopt,
// with `error` set, when it cannot be read: IsNotFound(error) when there is
// no such file, one of the codes of fs::SettingsDisk::ReadSmallFile when it is
// no regular file or larger than kFileLimit.
std::optional<std::string> ReadProfileText(const std::string& file, int& error,
                                           fs::SettingsDisk& disk = fs::DefaultSettingsDisk());

// The value of `key` in `section` of `file`, at most kValueLimit bytes of
// it; `default_value` (cut likewise) when the file, the section or the key
// is missing or the file cannot be read.
std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view default_value,
                              fs::SettingsDisk& disk = fs::DefaultSettingsDisk());

// Writes `entries` into `section` of `file` in one replacement of the file,
// creating the file, the section and the keys as needed. True when the file
// now holds them. False, with the file left as it was, when it exists but
// cannot be read (ReadProfileText), when a name cannot be stored (profile_text.h), or when
// writing or renaming fails; `error`, when given, then holds the system's
// error code of the step that failed (fs::kBadNameCode for a name that
// cannot be stored). Callers that have nothing to do about a failure may ignore it.
bool WriteProfileStrings(const std::string& file, std::string_view section,
                         const std::vector<ProfileEntry>& entries,
                         fs::SettingsDisk& disk = fs::DefaultSettingsDisk(),
                         int* error = nullptr);

// One key.
bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value, fs::SettingsDisk& disk = fs::DefaultSettingsDisk());

}  // namespace replivo::profile
