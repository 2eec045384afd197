/*
 * Joins the disk, the code page and the INI text functions into whole-file reads and writes. A
 * read decodes the file and searches the text; a write loads the old bytes, changes the decoded
 * text in memory, encodes it and hands the result over as one replacement.
 */
#include "platform/profile/profile_strings.h"

#include <mutex>
#include <optional>

#include "platform/fs/file_system.h"
#include "platform/profile/code_page.h"

namespace replivo::profile {
namespace {

// Held over the whole read, change and replace of a write, and shared by all files. Reads do not
// take it.
std::mutex write_mutex;

}  // namespace

std::optional<std::string> ReadProfileText(const std::string& file, int& error, fs::SettingsDisk& disk) {
  std::optional<std::string> bytes = disk.ReadSmallFile(file, kFileLimit, error);
  if (!bytes) return std::nullopt;
  return DecodeProfile(*bytes, SettingsCodePage());
}

std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view default_value,
                              fs::SettingsDisk& disk) {
  int error = 0;
  const std::optional<std::string> contents = ReadProfileText(file, error, disk);
  if (contents) {
    // A key that is present with nothing after its "=" yields an empty string here, not the
    // default.
    if (std::optional<std::string> value = FindValue(*contents, section, key)) return *value;
  }
  return std::string(default_value.substr(0, kValueLimit));
}

bool WriteProfileStrings(const std::string& file, std::string_view section,
                         const std::vector<ProfileEntry>& entries, fs::SettingsDisk& disk, int* error) {
  std::lock_guard<std::mutex> lock(write_mutex);
  // Always returns false, so callers can return its result directly. `error` is touched only on
  // this path and keeps its old value after a success.
  const auto failed = [error](int code) {
    if (error != nullptr) *error = code != 0 ? code : fs::kIoCode;
    return false;
  };
  int read_error = 0;
  const std::optional<std::string> old = disk.ReadSmallFile(file, kFileLimit, read_error);
  // A file that exists but cannot be read would lose its other lines.
  if (!old && !fs::IsNotFound(read_error)) return failed(read_error);
  const CodePage& code_page = SettingsCodePage();
  const std::optional<std::string> updated =
      WithValues(old ? DecodeProfile(*old, code_page) : std::string(), section, entries);
  if (!updated) return failed(fs::kBadNameCode);
  const std::string bytes = EncodeProfile(*updated, code_page);
  // Equal bytes need no replacement. A file that does not exist goes on to ReplaceFile even when
  // `entries` is empty.
  if (old && bytes == *old) return true;

  const int replace_error = disk.ReplaceFile(file, bytes);
  return replace_error == 0 || failed(replace_error);
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value, fs::SettingsDisk& disk) {
  return WriteProfileStrings(file, section, {ProfileEntry{std::string(key), std::string(value)}}, disk);
}

}  // namespace replivo::profile
