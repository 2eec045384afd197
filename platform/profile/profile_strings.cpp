#include "platform/profile/profile_strings.h"

#include <mutex>
#include <optional>

namespace replivo::profile {
namespace {

std::mutex write_mutex;

}  // namespace

std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view default_value,
                              fs::FileSystem& disk) {
  int error = 0;
  const std::optional<std::string> contents = disk.ReadWholeFile(file, error);
  if (contents) {
    if (std::optional<std::string> value = FindValue(*contents, section, key)) return *value;
  }
  return std::string(default_value.substr(0, kValueLimit));
}

bool WriteProfileStrings(const std::string& file, std::string_view section,
                         const std::vector<ProfileEntry>& entries, fs::FileSystem& disk, int* error) {
  std::lock_guard<std::mutex> lock(write_mutex);
  const auto failed = [error](int code) {
    if (error != nullptr) *error = code != 0 ? code : fs::kIoCode;
    return false;
  };
  int read_error = 0;
  const std::optional<std::string> old = disk.ReadWholeFile(file, read_error);
  // A file that exists but cannot be read would lose its other lines.
  if (!old && !fs::IsNotFound(read_error)) return failed(read_error);
  const std::optional<std::string> updated = WithValues(old.value_or(std::string()), section, entries);
  if (!updated) return failed(fs::kBadNameCode);
  if (old && *updated == *old) return true;

  const int replace_error = disk.ReplaceFile(file, *updated);
  return replace_error == 0 || failed(replace_error);
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value, fs::FileSystem& disk) {
  return WriteProfileStrings(file, section, {ProfileEntry{std::string(key), std::string(value)}}, disk);
}

}  // namespace replivo::profile
