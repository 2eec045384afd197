#include "presenter/shorten_path.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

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
  PathShortener shortener(measurer, width);
  return std::string(shortener.Shorten(path));
}

std::optional<std::int64_t> PathShortener::Units(std::string_view text) const {
  if (measurer_ != nullptr) return measurer_->Units(text);
  return TextWidth(nullptr, text);
}

void PathShortener::Cut(std::string_view folders, std::size_t drive_size) {
  folders_.assign(folders);
  cut_ = true;
  forms_.clear();
  tails_.clear();
  // The units of every tail of the folder part that starts after the drive
  // or after a separator, measured a folder at a time from the end, so that
  // each byte is measured once. Once a piece cannot be summed, neither can
  // any tail that holds it.
  tails_.emplace_back(drive_size, std::nullopt);
  for (std::size_t i = drive_size; i < folders_.size(); ++i) {
    if (folders_[i] == fs::kSeparator) tails_.emplace_back(i + 1, std::nullopt);
  }
  std::optional<std::int64_t> sum = 0;
  std::size_t end = folders_.size();
  for (auto tail = tails_.rbegin(); tail != tails_.rend(); ++tail) {
    const std::optional<std::int64_t> piece = Units(std::string_view(folders_).substr(tail->first, end - tail->first));
    sum = sum && piece ? std::optional<std::int64_t>(*sum + *piece) : std::nullopt;
    tail->second = sum;
    end = tail->first;
  }

  // The forms, as the cuts make them one after the other. Each is a short
  // head followed by a tail of the folder part; the head is measured, the
  // tail's units are known. A form that is not so made is measured whole.
  const auto add = [this](const std::string& drive, const std::string& dir) {
    Form form;
    for (const std::size_t head : {std::size_t{0}, std::size_t{1}, kCutMark.size(), kCutMark.size() + 1}) {
      if (head > dir.size()) break;
      const std::string_view tail = std::string_view(dir).substr(head);
      const std::size_t start = folders_.size() - std::min(tail.size(), folders_.size());
      const auto known = std::lower_bound(tails_.begin(), tails_.end(), start,
                                          [](const auto& entry, std::size_t at) { return entry.first < at; });
      if (known == tails_.end() || known->first != start || std::string_view(folders_).substr(start) != tail) continue;
      form.head.assign(drive).append(dir, 0, head);
      form.tail = start;
      const std::optional<std::int64_t> head_units = Units(form.head);
      if (head_units && known->second) form.units = *head_units + *known->second;
      forms_.push_back(std::move(form));
      return;
    }
    form.head.assign(drive).append(dir);
    form.tail = folders_.size();
    form.units = Units(form.head);
    forms_.push_back(std::move(form));
  };
  std::string drive(folders.substr(0, drive_size));
  std::string dir(folders.substr(drive_size));
  for (;;) {
    add(drive, dir);
    if (dir.empty() && drive.empty()) break;
    if (IsRootedMark(dir)) {
      drive.clear();
      dir = kCutMark;
    } else if (dir.empty()) {
      drive.clear();
    } else {
      CutFirstFolder(dir);
    }
  }
}

int PathShortener::Width(const Form& form, std::optional<std::int64_t> name_units, std::string_view name) {
  if (form.units && name_units) {
    const std::int64_t units = *form.units + *name_units;
    return measurer_ != nullptr ? measurer_->RoundUnits(units) : static_cast<int>(units);
  }
  text_.assign(form.head).append(folders_, form.tail).append(name);
  return TextWidth(measurer_, text_);
}

std::string_view PathShortener::Shorten(std::string_view path) {
  // The folder part ends at the last separator, or where drives exist
  // (Windows) at a drive's colon ("C:name") when that comes later.
  std::size_t folder_end = fs::ParentPart(path).size();
  if constexpr (kHasDrives) {
    const std::size_t colon = path.rfind(':');
    if (colon != std::string_view::npos && colon + 1 > folder_end) folder_end = colon + 1;
  }
  // Nothing to cut: the path as it is.
  if (folder_end == 0) {
    text_.assign(path);
    return text_;
  }
  const std::string_view folders = path.substr(0, folder_end);
  const std::string_view name = path.substr(folder_end);
  if (!cut_ || folders != folders_) {
    // A drive designator ("C:") heads the path: it stays in front while the
    // folders after it are cut, and goes with the last of them.
    const bool drive = kHasDrives && folders.size() >= 2 && folders[1] == ':';
    Cut(folders, drive ? 2 : 0);
  }
  // The first form that fits with the name, or the name alone.
  const std::optional<std::int64_t> name_units = Units(name);
  std::size_t form = 0;
  while (form + 1 < forms_.size() && Width(forms_[form], name_units, name) > width_) ++form;
  text_.assign(forms_[form].head).append(folders_, forms_[form].tail).append(name);
  return text_;
}

}  // namespace replivo
