#include "engine/shorten_path.h"

#include "platform/fs/file_system.h"

namespace replivo {

namespace {

// "/.../": everything between the root and the name has been cut.
bool IsRootedMark(std::string_view dir) {
  return dir.size() == kCutMark.size() + 1 && dir[0] == fs::kSeparator && dir.substr(1) == kCutMark;
}

}  // namespace

int TextWidth(host::TextMeasurer* measurer, std::string_view text) {
  if (measurer != nullptr) return measurer->Width(text);
  int characters = 0;
  for (const char c : text) {
    // Continuation bytes of a UTF-8 sequence add nothing.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  }
  return characters;
}

void CutFirstFolder(std::string& s) {
  constexpr char kSep = fs::kSeparator;
  if (s.size() == 1 && s[0] == kSep) {
    s.clear();
    return;
  }
  const bool rooted = !s.empty() && s[0] == kSep;
  if (rooted) s.erase(0, 1);
  // Only the mark of an earlier cut goes here: a folder named ".config" is
  // a folder like any other.
  if (s.starts_with(kCutMark)) s.erase(0, kCutMark.size());
  const std::size_t separator = s.find(kSep);
  if (separator != std::string::npos) {
    s.erase(0, separator + 1);
    s.insert(0, kCutMark);
  } else {
    s.clear();
  }
  if (rooted) s.insert(s.begin(), kSep);
}

std::string ShortenPath(std::string_view path, host::TextMeasurer* measurer, int width) {
  std::string result(path);
  // The folder part ends at the last separator, or where drives exist
  // (Windows) at a drive's colon ("C:name") when that comes later.
  std::size_t folder_end = fs::ParentPart(path).size();
  if constexpr (kHasDrives) {
    const std::size_t colon = path.rfind(':');
    if (colon != std::string_view::npos && colon + 1 > folder_end) folder_end = colon + 1;
  }
  std::string dir(path.substr(0, folder_end));
  const std::string_view name = path.substr(folder_end);
  // A drive designator ("C:") heads the path: it stays in front while the
  // folders after it are cut, and goes with the last of them.
  std::string drive;
  if (kHasDrives && dir.size() >= 2 && dir[1] == ':') {
    drive = dir.substr(0, 2);
    dir.erase(0, 2);
  }

  while ((!dir.empty() || !drive.empty()) && TextWidth(measurer, result) > width) {
    if (IsRootedMark(dir)) {
      drive.clear();
      dir = kCutMark;
    } else if (dir.empty()) {
      drive.clear();
    } else {
      CutFirstFolder(dir);
    }
    result.assign(drive).append(dir).append(name);
  }
  return result;
}

}  // namespace replivo
