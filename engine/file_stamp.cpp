#include "engine/file_stamp.h"

namespace replivo {

namespace {

// The civil date (proleptic Gregorian) of a day counted from 1970-01-01,
// by plain arithmetic: the same answer on every platform and for any
// time, without the C library's time zone machinery (whose gmtime refuses
// times before 1970 on Windows).
struct Date {
  std::int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

Date DateOfDay(std::int64_t days) {
  days += 719468;  // from 0000-03-01, so that a leap day ends each year
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t of_era = days - era * 146097;
  const std::int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const std::int64_t day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;  // 0 = March
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return Date{year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::int32_t StampOf(const std::optional<fs::FileTime>& time) {
  if (!time) return -1;
  constexpr std::int64_t kDay = 86400;
  const std::int64_t seconds = time->seconds;
  // Floor division and its remainder, written so that nothing overflows,
  // not even for the smallest value.
  const std::int64_t rest = seconds % kDay;
  const std::int64_t days = seconds / kDay - (rest < 0 ? 1 : 0);
  const std::int64_t of_day = rest < 0 ? rest + kDay : rest;
  const Date utc = DateOfDay(days);
  if (utc.year < 1980 || utc.year > 2107) return -1;
  const auto hour = static_cast<std::uint32_t>(of_day / 3600);
  const auto minute = static_cast<std::uint32_t>(of_day / 60 % 60);
  const auto second = static_cast<std::uint32_t>(of_day % 60);
  const std::uint32_t date = (static_cast<std::uint32_t>(utc.year - 1980) << 9) |
                             (static_cast<std::uint32_t>(utc.month) << 5) | static_cast<std::uint32_t>(utc.day);
  const std::uint32_t clock = (hour << 11) | (minute << 5) | (second / 2);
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
