// Real folders for the engine's tests: a temporary folder removed at the end,
// and short helpers to build a user's tree and look at it afterwards. The
// general ones come from the shared file-system test helpers.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/fs/testing/temp_folder.h"

namespace replivo::test {

class TempTree : public fs::test::TempFolder {
 public:
  TempTree() : TempFolder("replivo-engine") {}

  // The folder, without a trailing separator.
  const std::string& root() const { return path(); }
};

using fs::test::Exists;
using fs::test::MakeFolders;
using fs::test::Pattern;
using fs::test::TreeOf;

// Writes `content` to `path`, creating the missing folders above it.
inline void WriteFile(const std::string& path, const std::string& content) {
  fs::test::WriteFileMakingFolders(path, content);
}
// The content of `path`, or "" when there is none.
inline std::string ReadFile(const std::string& path) { return fs::test::ContentOf(path); }
// Sets the modification time (and the access time, to the same value) of
// `path`, or of what it links to.
inline void SetMtime(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds = 0) {
  fs::test::SetModificationTime(path, seconds, nanoseconds, /*follow_links=*/true);
}

void MakeLink(const std::string& target, const std::string& link);
std::int64_t MtimeNs(const std::string& path);
// Seconds since the epoch of a local time, as the user's clock shows it.
std::int64_t LocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
// Seconds since the epoch of a UTC time.
std::int64_t UtcTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

}  // namespace replivo::test
