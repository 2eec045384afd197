// The file stamp of the newer-than test: a last-write time in UTC, packed in
// the FAT date and time format (date in the high 16 bits: year
// since 1980 in bits 31-25, month 24-21, day 20-16; time in the low 16 bits:
// hour 15-11, minute 10-5, seconds halved 4-0). Halving the seconds puts two
// times of one two-second slot on one stamp.
//
// UTC, not local time: in the hour that repeats when the clocks go back, two
// local times of one slot lie an hour apart, and a file edited after its
// backup would look older than it.
//
// -1 stands for "no stamp": the path is missing, is a folder, or its time
// lies outside 1980..2107 (UTC years).
//
// Threads: any; the calendar conversion is arithmetic, without the C
// library's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/fs/file_system.h"

namespace replivo {

// The stamp of `path`, read from the disk now.
std::int32_t FileStamp(fs::FileSystem& file_system, const std::string& path);

// The stamp of a last-write time (nullopt: -1).
std::int32_t StampOf(const std::optional<fs::FileTime>& time);
// The stamp of what a look at a path found (nothing, or a folder: -1).
std::int32_t StampOfInfo(const std::optional<fs::PathInfo>& info);
std::int32_t StampOfInfo(const fs::Look& look);

// d = a - b in 32-bit wrap-around arithmetic, taken as signed; the source is
// newer than the destination when StampDifference(source, destination) > 0.
std::int32_t StampDifference(std::int32_t a, std::int32_t b);

}  // namespace replivo
