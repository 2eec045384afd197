// Shortening a path to a width for the from/to text: folders are cut from
// the front, one at a time, and replaced by a ".../" mark, until the text
// fits; the bare name is the last resort and is returned even when it is
// still too wide. A path that fits comes back unchanged.
//
//   /home/ann/Dir/Sub/file.txt -> /.../Dir/Sub/file.txt -> /.../Sub/file.txt
//     -> /.../file.txt -> .../file.txt -> file.txt
//
// and on Windows, whose paths may start with a drive:
//
//   C:\Program Files\Dir\file.txt -> C:\...\Dir\file.txt -> C:\...\file.txt
//     -> ...\file.txt -> file.txt
//
// Threads: any; `measurer` belongs to the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/host/host.h"

namespace replivo {

// The ".../" mark left where folders were cut ("...\\" on Windows).
inline constexpr std::string_view kCutMark = fs::kSeparator == '/' ? ".../" : "...\\";
// Whether paths may start with a drive designator ("C:"), which shortening
// keeps in front until only the name is left.
inline constexpr bool kHasDrives = fs::kSeparator == '\\';

// The width of `text`: pixels through `measurer`, or its number of
// characters when there is none (UTF-8 sequences count as one character).
int TextWidth(host::TextMeasurer* measurer, std::string_view text);

// `path` shortened to `width` (see above).
std::string ShortenPath(std::string_view path, host::TextMeasurer* measurer, int width);

// Shortens many paths to one width, as ShortenPath does. The cuts of a
// folder part do not depend on the name after it, so the shortener works
// them out (and measures them) once for the folder part of the last path
// and keeps them: for the next path of the same folder only the name is
// measured, and the text is built once, in a buffer of its own.
//
// Threads: one shortener belongs to one thread, as its measurer does.
class PathShortener {
 public:
  // `measurer` (may be null: widths are character counts) must outlive the
  // shortener.
  PathShortener(host::TextMeasurer* measurer, int width) : measurer_(measurer), width_(width) {}

  // `path` shortened; valid until the next call.
  std::string_view Shorten(std::string_view path);

 private:
  // One form of the folder part: `head` (a kept drive, a separator, the
  // mark) followed by folders_ from `tail` on.
  struct Form {
    std::string head;
    std::size_t tail;
    std::optional<std::int64_t> units;  // of the whole form; none: measured whole with the name
  };
  // Works out the forms of `folders`, from the whole folder part down to none.
  void Cut(std::string_view folders, std::size_t drive_size);
  std::optional<std::int64_t> Units(std::string_view text) const;
  int Width(const Form& form, std::optional<std::int64_t> name_units, std::string_view name);

  host::TextMeasurer* const measurer_;
  const int width_;
  std::string folders_;      // the folder part the forms are of
  bool cut_ = false;         // forms_ holds folders_'s forms
  std::vector<Form> forms_;  // the last one is empty: the name alone
  std::vector<std::pair<std::size_t, std::optional<std::int64_t>>> tails_;  // start in folders_, units from there
  std::string text_;
};

// One step of the shortening on a folder part (ending in a separator):
// drops its first folder after the leading separator, if any, and puts the
// mark in its place; an earlier mark is dropped with it. "/" and a part with
// a single folder become empty.
void CutFirstFolder(std::string& folder_part);

}  // namespace replivo
