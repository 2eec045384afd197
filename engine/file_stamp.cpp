#include "engine/file_stamp.h"

#include <ctime>

namespace replivo {

std::int32_t StampOf(const std::optional<fs::FileTime>& time) {
  if (!time) return -1;
  const std::time_t seconds = static_cast<std::time_t>(time->seconds);
  if (static_cast<std::int64_t>(seconds) != time->seconds) return -1;
  std::tm utc{};
  if (::gmtime_r(&seconds, &utc) == nullptr) return -1;
  const int year = utc.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  // A leap second (tm_sec 60) has no slot of its own; it joins the last one.
  const int second = utc.tm_sec > 59 ? 59 : utc.tm_sec;
  const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                             (static_cast<std::uint32_t>(utc.tm_mon + 1) << 5) |
                             static_cast<std::uint32_t>(utc.tm_mday);
  const std::uint32_t clock = (static_cast<std::uint32_t>(utc.tm_hour) << 11) |
                              (static_cast<std::uint32_t>(utc.tm_min) << 5) |
                              static_cast<std::uint32_t>(second / 2);
  return static_cast<std::int32_t>((date << 16) | clock);
}

std::int32_t FileStamp(fs::FileSystem& file_system, const std::string& path) {
  return StampOfInfo(file_system.Info(path));
}

std::int32_t StampOfInfo(const std::optional<fs::PathInfo>& info) {
  if (!info || info->is_directory) return -1;
  return StampOf(info->last_write);
}

std::int32_t StampOfInfo(const fs::Look& look) {
  if (!look || look->is_directory) return -1;
  return StampOf(look->last_write);
}

std::int32_t StampDifference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace replivo
