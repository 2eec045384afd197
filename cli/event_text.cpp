/*
 * Builds event lines as a name, one space and a value; text passes through AppendEscaped, which
 * keeps it on one line.
 */
#include "cli/event_text.h"

namespace replivo::cli {

void AppendEscaped(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      // Doubling keeps a backslash followed by n in a name distinct from an escaped line feed.
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20) {
      out += "\\x";
      // High digit first: 0x1b gives 1, then b.
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(text, out);
  return out;
}

std::string TextEventLine(std::string_view name, std::string_view text) {
  std::string line;
  line.reserve(name.size() + 1 + text.size());
  line.append(name);
  line.push_back(' ');
  AppendEscaped(text, line);
  return line;
}

std::string NumberEventLine(std::string_view name, std::int32_t value) {
  std::string line(name);
  line.push_back(' ');
  line.append(std::to_string(value));
  return line;
}

}  // namespace replivo::cli
