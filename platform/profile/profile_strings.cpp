#include "platform/profile/profile_strings.h"

#include <cerrno>
#include <mutex>
#include <optional>

namespace replivo::profile {
namespace {

std::mutex write_mutex;

}  // namespace

std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view default_value,
                              ProfileDisk& disk) {
  int error = 0;
  const std::optional<std::string> contents = disk.ReadFile(file, error);
  if (contents) {
    if (std::optional<std::string> value = FindValue(*contents, section, key)) return *value;
  }
  return std::string(default_value.substr(0, kValueLimit));
}

bool WriteProfileStrings(const std::string& file, std::string_view section,
                         const std::vector<ProfileEntry>& entries, ProfileDisk& disk, int* error) {
  std::lock_guard<std::mutex> lock(write_mutex);
  const auto failed = [error](int code) {
    if (error != nullptr) *error = code != 0 ? code : EIO;
    return false;
  };
  int read_error = 0;
  const std::optional<std::string> old = disk.ReadFile(file, read_error);
  // A file that exists but cannot be read would lose its other lines.
  if (!old && read_error != ENOENT) return failed(read_error);
  const std::optional<std::string> updated = WithValues(old.value_or(std::string()), section, entries);
  if (!updated) return failed(EINVAL);
  if (old && *updated == *old) return true;

  // The disk's verbs report failure as the system call that failed left it
  // in errno; it is taken before the clean-up can change it.
  std::string temp;
  errno = 0;
  if (disk.WriteTempBeside(file, *updated, temp) && disk.Rename(temp, file)) return true;
  const int cause = errno;
  if (!temp.empty()) disk.Remove(temp);
  return failed(cause);
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value, ProfileDisk& disk) {
  return WriteProfileStrings(file, section, {ProfileEntry{std::string(key), std::string(value)}}, disk);
}

}  // namespace replivo::profile
