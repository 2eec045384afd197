#include "engine/file_stamp.h"


namespace replivo {

namespace {

// The UTC calendar date and time of a count of seconds since the epoch, by
// arithmetic alone: gmtime_r takes a process-wide lock, which the pass's
// threads, two stamps per file, would queue on. Days to a civil date after
// H. Hinnant's days_from_civil inverse (proleptic Gregorian, exact for every
// 64-bit day count that fits the years asked about).
struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second;
};

Civil CivilOf(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;  // from 1970-03-01 back to 0000-03-01
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;  // March is 0
  Civil civil{};
  civil.day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  civil.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  civil.year = year_of_era + era * 400 + (civil.month <= 2 ? 1 : 0);
  civil.hour = static_cast<int>(rest / 3600);
  civil.minute = static_cast<int>(rest / 60 % 60);
  civil.second = static_cast<int>(rest % 60);
  return civil;
}

}  // namespace

std::int32_t StampOf(const std::optional<fs::FileTime>& time) {
  if (!time) return -1;
  // Outside the years a stamp holds, with room to spare: no overflow below.
  constexpr std::int64_t kFarSeconds = std::int64_t{1} << 40;
  if (time->seconds > kFarSeconds || time->seconds < -kFarSeconds) return -1;
  const Civil utc = CivilOf(time->seconds);
  if (utc.year < 1980 || utc.year > 2107) return -1;
  // POSIX time has no leap seconds: tm_sec never reaches 60 here.
  const std::uint32_t date = (static_cast<std::uint32_t>(utc.year - 1980) << 9) |
                             (static_cast<std::uint32_t>(utc.month) << 5) | static_cast<std::uint32_t>(utc.day);
  const std::uint32_t clock = (static_cast<std::uint32_t>(utc.hour) << 11) |
                              (static_cast<std::uint32_t>(utc.minute) << 5) |
                              static_cast<std::uint32_t>(utc.second / 2);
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
