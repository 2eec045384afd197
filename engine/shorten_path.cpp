#include "engine/shorten_path.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/fs/file_system.h"

namespace replivo {

namespace {

// The width of `text` in units that add up over concatenation: the
// measurer's, or characters when there is none.
std::optional<std::int64_t> Units(host::TextMeasurer* measurer, std::string_view text) {
  if (measurer != nullptr) return measurer->Units(text);
  return TextWidth(nullptr, text);
}

// The widths of the shortening's candidates, summed from pieces measured
// once instead of measuring every candidate whole. Each candidate is the
// drive (if kept), a folder part and the name; every folder part the cuts
// leave is a short head (separator, mark) followed by a tail of the original
// folder part that starts after one of its separators. The widths equal the
// measurer's because its units add up; a candidate that cannot be split so,
// or a path with a piece the measurer cannot sum, is measured whole.
class CandidateWidths {
 public:
  CandidateWidths(host::TextMeasurer* measurer, std::string_view drive, std::string_view folders,
                  std::string_view name)
      : measurer_(measurer), folders_(folders) {
    const std::optional<std::int64_t> drive_units = Units(measurer, drive);
    const std::optional<std::int64_t> name_units = Units(measurer, name);
    const std::optional<std::int64_t> mark_units = Units(measurer, kCutMark);
    const std::optional<std::int64_t> separator_units = Units(measurer, std::string_view(&fs::kSeparator, 1));
    if (!drive_units || !name_units || !mark_units || !separator_units) return;
    drive_units_ = *drive_units;
    name_units_ = *name_units;
    mark_units_ = *mark_units;
    separator_units_ = *separator_units;
    // Tails start at 0 and after each separator; measured piece by piece
    // from the end, so each byte is measured once.
    std::size_t starts[kMaxTails];
    std::size_t count = 0;
    starts[count++] = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      if (folders[i] != fs::kSeparator) continue;
      if (count == kMaxTails) return;
      starts[count++] = i + 1;
    }
    std::int64_t sum = 0;
    std::size_t end = folders.size();
    for (std::size_t k = count; k-- > 0;) {
      const std::optional<std::int64_t> piece = Units(measurer, folders.substr(starts[k], end - starts[k]));
      if (!piece) return;
      sum += *piece;
      tails_[k] = Tail{folders.size() - starts[k], sum};
      end = starts[k];
    }
    tail_count_ = count;
    summable_ = true;
  }

  int Width(std::string_view drive, std::string_view folders, std::string_view candidate) const {
    if (summable_) {
      if (const std::optional<std::int64_t> folder_units = FolderUnits(folders)) {
        const std::int64_t units = (drive.empty() ? 0 : drive_units_) + *folder_units + name_units_;
        return measurer_ != nullptr ? measurer_->RoundUnits(units) : static_cast<int>(units);
      }
    }
    return TextWidth(measurer_, candidate);
  }

 private:
  static constexpr std::size_t kMaxTails = 64;
  struct Tail {
    std::size_t length;
    std::int64_t units;
  };

  std::optional<std::int64_t> TailUnits(std::string_view tail) const {
    if (!folders_.ends_with(tail)) return std::nullopt;
    for (std::size_t k = 0; k < tail_count_; ++k) {
      if (tails_[k].length == tail.size()) return tails_[k].units;
    }
    return std::nullopt;
  }

  std::optional<std::int64_t> FolderUnits(std::string_view folders) const {
    std::int64_t head = 0;
    if (!folders.empty() && folders[0] == fs::kSeparator) {
      if (const std::optional<std::int64_t> tail = TailUnits(folders)) return tail;
      folders.remove_prefix(1);
      head += separator_units_;
    }
    if (folders.starts_with(kCutMark)) {
      if (const std::optional<std::int64_t> tail = TailUnits(folders)) return head + *tail;
      folders.remove_prefix(kCutMark.size());
      head += mark_units_;
    }
    if (const std::optional<std::int64_t> tail = TailUnits(folders)) return head + *tail;
    return std::nullopt;
  }

  host::TextMeasurer* const measurer_;
  const std::string_view folders_;
  bool summable_ = false;
  std::int64_t drive_units_ = 0;
  std::int64_t name_units_ = 0;
  std::int64_t mark_units_ = 0;
  std::int64_t separator_units_ = 0;
  std::array<Tail, kMaxTails> tails_;
  std::size_t tail_count_ = 0;
};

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

  // Nothing to cut: the path as it is.
  if (dir.empty() && drive.empty()) return result;
  // What the cuts take from: the folder part as it was, after the drive.
  const std::string_view folders = path.substr(drive.size(), dir.size());
  const CandidateWidths widths(measurer, drive, folders, name);
  while ((!dir.empty() || !drive.empty()) && widths.Width(drive, dir, result) > width) {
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
