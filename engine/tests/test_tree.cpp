/*
 * Builds epoch seconds from calendar fields and reads a file's modification time back as a single
 * count of nanoseconds, so the two differ in unit by a factor of 1000000000.
 */
#include "engine/tests/test_tree.h"

#include <filesystem>

#include "platform/fs/file_system.h"

namespace replivo::test {

void MakeLink(const std::string& target, const std::string& link) {
  // Throws if the link cannot be made, for instance when its name is taken; the target need not
  // exist.
  std::filesystem::create_symlink(target, link);
}

std::int64_t MtimeNs(const std::string& path) {
  const std::optional<fs::FileTime> time = fs::Default().LastWriteTime(path);
  if (!time) return -1;
  // 5 s and 7 ns give 5000000007.
  return time->seconds * 1000000000 + time->nanoseconds;
}

std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // Negative lets mktime work out whether daylight saving applies on that date; 0 would put summer
  // times an hour off.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::int64_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm utc{};
  // Years count from 1900 and months from 0: March 2021 is 121 and 2.
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
#ifdef _WIN32
  return static_cast<std::int64_t>(::_mkgmtime(&utc));
#else
  return static_cast<std::int64_t>(::timegm(&utc));
#endif
}

}  // namespace replivo::test
