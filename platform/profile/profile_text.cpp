/*
 * Splits INI text into lines, classifies each one, and finds or rewrites keys on that list. The
 * lines are views into the caller's text and carry their breaks separately, so joining untouched
 * lines gives back the same bytes. Reading and writing share the splitting, parsing and name
 * comparison, and therefore agree on which line holds a key. A write checks all names before it
 * changes anything, then applies the entries one by one, splitting the text afresh for each.
 */
#include "platform/profile/profile_text.h"

namespace replivo::profile {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks, and a stray carriage return of a file whose last line ends in a
// lone "\r": no value the writer writes can end in one.
bool IsTrimmed(char c) { return IsBlank(c) || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

// Only ASCII letters change, whatever the locale: the bytes of a multi-byte UTF-8 character pass
// through, so names that differ in the case of "Ä" stay different.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// A UTF-8 byte-order mark, which some editors put at the start of a text
// file. It belongs to no line: without this the first section would go
// unseen and a write would add it a second time.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view contents) {
  if (contents.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    contents.remove_prefix(kByteOrderMark.size());
  }
  return contents;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

struct Line {
  std::string_view text;  // without its line break
  std::string_view end;   // "\n", "\r\n", or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view contents) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < contents.size()) {
    const std::size_t newline = contents.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.push_back({contents.substr(start), {}});
      break;
    }
    std::size_t text_end = newline;
    // The bound keeps an empty first line from looking at the byte before the text. For "a\r\nb"
    // the first line is "a" with the end "\r\n", the second "b" with an empty end.
    if (text_end > start && contents[text_end - 1] == '\r') --text_end;
    lines.push_back({contents.substr(start, text_end - start),
                     contents.substr(text_end, newline + 1 - text_end)});
    start = newline + 1;
  }
  return lines;
}

enum class LineKind { kBlank, kComment, kSection, kKey, kOther };

struct Parsed {
  LineKind kind = LineKind::kOther;
  std::string_view name;        // section or key name, trimmed
  std::size_t value_start = 0;  // key lines: offset of the value in the line's text
};

// The order of the tests matters: a line starting with ';' or '[' is never a key, even when it
// holds '='. The returned name is a view into `text`.
Parsed Parse(std::string_view text) {
  Parsed parsed;
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty()) {
    parsed.kind = LineKind::kBlank;
  } else if (trimmed.front() == ';') {
    parsed.kind = LineKind::kComment;
  } else if (trimmed.front() == '[') {
    parsed.kind = LineKind::kSection;
    std::string_view inside = trimmed.substr(1);
    // Without a ']' find gives npos and substr keeps the rest, so "[ Main" and "[ Main ] x" both
    // name "Main".
    inside = inside.substr(0, inside.find(']'));
    parsed.name = Trim(inside);
  } else if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
    parsed.kind = LineKind::kKey;
    parsed.name = Trim(text.substr(0, equals));
    std::size_t value_start = equals + 1;
    while (value_start < text.size() && IsBlank(text[value_start])) ++value_start;
    parsed.value_start = value_start;
  }
  return parsed;
}

// Where a section's lines are: [header, end) in the list of lines.
struct SectionSpan {
  std::size_t header;
  std::size_t end;
};

// The span runs to the next header of whatever name, or to the end of the file, so a header
// directly followed by another gives an empty section with end == header + 1.
std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Parsed parsed = Parse(lines[i].text);
    if (parsed.kind != LineKind::kSection || !SameName(parsed.name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && Parse(lines[end].text).kind != LineKind::kSection) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::string DecodeValue(std::string_view raw) {
  std::string_view value = Trim(raw);
  // Two characters are needed, or a lone quote would count as both the opening and the closing
  // one. Only one pair goes, so ""x"" reads as "x" with its own quotes kept.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  // Cut after unquoting, so the quotes do not use up any of the limit.
  if (value.size() > kValueLimit) value = value.substr(0, kValueLimit);
  return std::string(value);
}

std::string Join(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) {
    out.append(line.text);
    out.append(line.end);
  }
  return out;
}

// Expects names that WithValues has already trimmed and checked, and text without a byte-order
// mark. It replaces the first matching key, or adds the key, or adds the section as well.
std::string WithValue(std::string_view contents, std::string_view section, std::string_view key,
                      std::string_view value) {
  std::vector<Line> lines = SplitLines(contents);
  std::string_view line_break = "\n";
  for (const Line& line : lines) {
    if (!line.end.empty()) {
      line_break = line.end;
      break;
    }
  }
  const std::string encoded = EncodeValue(value);
  const std::string key_line = std::string(key) + "=" + encoded;

  const std::optional<SectionSpan> span = FindSection(lines, section);
  if (!span) {
    std::string out(contents);
    // Ends an unfinished last line first, or the new header would be glued to it. A lone "\r"
    // there gets just "\n", which completes it to "\r\n".
    if (!out.empty() && out.back() != '\n') out.append(out.back() == '\r' ? "\n" : line_break);
    out.append("[").append(section).append("]").append(line_break);
    out.append(key_line).append(line_break);
    return out;
  }

  // The new texts must outlive `lines`, which only views them.
  std::string replaced;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const Parsed parsed = Parse(lines[i].text);
    if (parsed.kind != LineKind::kKey || !SameName(parsed.name, key)) continue;
    // Everything from the value's start to the end of the line is replaced, old quotes and
    // trailing blanks included.
    replaced = std::string(lines[i].text.substr(0, parsed.value_start)) + encoded;
    lines[i].text = replaced;
    return Join(lines);
  }

  // Starts at the header, so an empty section gets its first key right below it. In "[a]", "x=1",
  // a blank line and "[b]", `last` ends at 1 and the new key goes in at index 2, before the blank
  // line.
  std::size_t last = span->header;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    if (Parse(lines[i].text).kind != LineKind::kBlank) last = i;
  }
  // Only the file's last line can lack a break; without one the new key would continue that line.
  if (lines[last].end.empty()) lines[last].end = line_break;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, Line{key_line, line_break});
  return Join(lines);
}

}  // namespace

std::optional<std::string> FindValue(std::string_view contents, std::string_view section,
                                     std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  const std::vector<Line> lines = SplitLines(WithoutByteOrderMark(contents));
  const std::optional<SectionSpan> span = FindSection(lines, section);
  if (!span) return std::nullopt;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const Parsed parsed = Parse(lines[i].text);
    if (parsed.kind == LineKind::kKey && SameName(parsed.name, key)) {
      return DecodeValue(lines[i].text.substr(parsed.value_start));
    }
  }
  return std::nullopt;
}

// Quotes inside the value are not escaped: the reader strips just the outermost pair, so a value
// like a"b needs no quoting at all.
std::string EncodeValue(std::string_view value) {
  if (value.empty() || HasLineBreak(value)) return std::string();
  const auto needs_quotes = [](char c) { return IsBlank(c) || c == '"'; };
  if (needs_quotes(value.front()) || needs_quotes(value.back())) {
    return "\"" + std::string(value) + "\"";
  }
  return std::string(value);
}

std::optional<std::string> WithValues(std::string_view contents, std::string_view section,
                                      const std::vector<ProfileEntry>& entries) {
  if (HasLineBreak(section)) return std::nullopt;
  section = Trim(section);
  if (section.empty() || section.find(']') != std::string_view::npos) return std::nullopt;
  // All entries are checked before the first is applied, so one bad key rejects the whole set.
  for (const ProfileEntry& entry : entries) {
    if (HasLineBreak(entry.key)) return std::nullopt;
    const std::string_view key = Trim(entry.key);
    if (key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' ||
        key.front() == ';') {
      return std::nullopt;
    }
  }
  const std::string_view text = WithoutByteOrderMark(contents);
  std::string out(text);
  // Each entry sees the result of those before it: when a key comes twice, the later value
  // replaces the earlier in the same line.
  for (const ProfileEntry& entry : entries) out = WithValue(out, section, Trim(entry.key), entry.value);
  // The mark stays where it was.
  return std::string(contents.substr(0, contents.size() - text.size())) + out;
}

}  // namespace replivo::profile
