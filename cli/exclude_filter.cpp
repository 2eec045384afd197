#include "cli/exclude_filter.h"

#include <optional>

#include "platform/fs/file_system.h"

namespace replivo::cli {
namespace {

// Where the separator of this platform is '\\', it cannot be the escape
// character too: patterns there have none.
constexpr bool kEscapes = fs::kSeparator == '/';

// Matches a bracket expression at the start of `pattern` ("[abc]", "[!a-z]",
// "[^x]", "[]a]") against `c`. Sets `length` to the expression's length, 0
// when the '[' opens none (no closing ']'), which then stands for itself.
bool BracketMatches(std::string_view pattern, char c, std::size_t& length) {
  std::size_t i = 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool matched = false;
  bool first = true;
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    char low = pattern[i];
    if (kEscapes && low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = pattern[i + 2];
      if (kEscapes && high == '\\' && i + 3 < pattern.size()) {
        high = pattern[i + 3];
        ++i;
      }
      i += 2;
    }
    const auto u = static_cast<unsigned char>(c);
    if (static_cast<unsigned char>(low) <= u && u <= static_cast<unsigned char>(high)) matched = true;
    ++i;
  }
  if (i >= pattern.size()) {
    length = 0;
    return false;
  }
  length = i + 1;
  return matched != negated && c != '/';
}

// The shell's rules for file names with '/' as the one separator, which no
// wildcard matches ('*' any run of other characters, '?' one, [...] one of a
// set); a leading dot is an ordinary character. Iterative, with one point
// to go back to: the last '*' met, since a later '*' only ever needs the
// text after the earlier one's match to move on.
bool GlobMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;  // pattern position after the last '*'
  std::size_t star_text = 0;                  // where that '*''s match ends now
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        star = ++p;
        star_text = t;
        continue;
      }
      if (c == '?' && text[t] != '/') {
        ++p;
        ++t;
        continue;
      }
      if (c == '[') {
        std::size_t length = 0;
        if (BracketMatches(pattern.substr(p), text[t], length)) {
          p += length;
          ++t;
          continue;
        }
        if (length == 0 && text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else if (c != '?') {
        char literal = c;
        std::size_t width = 1;
        if (kEscapes && c == '\\' && p + 1 < pattern.size()) {
          literal = pattern[p + 1];
          width = 2;
        }
        if (literal == text[t]) {
          p += width;
          ++t;
          continue;
        }
      }
    }
    // A mismatch: let the last '*' take one more character, never a '/'.
    if (star == std::string_view::npos || text[star_text] == '/') return false;
    p = star;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// `text` with every separator of this platform as '/'.
std::string WithSlashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (fs::IsSeparator(c)) c = '/';
  }
  return out;
}

}  // namespace

void ExcludeFilter::Add(std::string_view given) {
  const std::string slashed = kEscapes ? std::string(given) : WithSlashes(given);
  std::string_view pattern = slashed;
  Rule rule;
  while (!pattern.empty() && pattern.back() == '/') {
    rule.folders_only = true;
    pattern.remove_suffix(1);
  }
  if (pattern.starts_with('/')) {
    rule.whole_path = true;
    pattern.remove_prefix(1);
  }
  if (pattern.empty()) return;
  rule.whole_path = rule.whole_path || pattern.find('/') != std::string_view::npos;
  rule.glob.assign(pattern);
  rules_.push_back(std::move(rule));
}

bool ExcludeFilter::Matches(std::string_view relative, bool is_folder) const {
  if (rules_.empty()) return false;
  const std::string path = WithSlashes(relative);
  const std::size_t slash = path.rfind('/');
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  for (const Rule& rule : rules_) {
    if (rule.folders_only && !is_folder) continue;
    if (GlobMatches(rule.glob, rule.whole_path ? std::string_view(path) : name)) return true;
  }
  return false;
}

int ReadPatternFile(fs::FileSystem& disk, const std::string& path, std::vector<std::string>& patterns) {
  int error = 0;
  const std::optional<std::string> contents = disk.ReadWholeFile(path, error);
  if (!contents) return error;
  const std::string& text = *contents;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && line.front() != '#') patterns.emplace_back(line);
    start = end + 1;
  }
  return 0;
}

}  // namespace replivo::cli
