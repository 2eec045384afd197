// Real folders for the engine's tests: a temporary folder removed at the end,
// and short helpers to build a user's tree and look at it afterwards.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace replivo::test {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The folder, without a trailing separator.
  const std::string& root() const { return root_; }
  // root() + "/" + relative.
  std::string operator/(const std::string& relative) const { return root_ + "/" + relative; }

 private:
  std::string root_;
};

// Writes `content` to `path`, creating the missing folders above it.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
void MakeFolders(const std::string& path);
void MakeLink(const std::string& target, const std::string& link);
bool Exists(const std::string& path);
// Sets the modification time (and the access time, to the same value).
void SetMtime(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds = 0);
std::int64_t MtimeNs(const std::string& path);
// Seconds since the epoch of a local time, as the user's clock shows it.
std::int64_t LocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

// Every file below `folder`, relative to it, sorted; folders end in "/"
// when `with_folders` is set.
std::vector<std::string> TreeOf(const std::string& folder, bool with_folders = false);

// `size` bytes that differ with position and seed.
std::string Pattern(std::size_t size, std::uint32_t seed = 1);

}  // namespace replivo::test
