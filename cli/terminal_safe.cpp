#include "cli/terminal_safe.h"

#include "platform/fs/file_system.h"

namespace replivo::cli {
namespace {

// The size of the well-formed UTF-8 sequence that starts at `at` (1 for
// ASCII), or 0 when none does. The second byte's range is what rules out
// overlong forms (E0, F0), surrogates (ED) and code points past U+10FFFF
// (F4); C0, C1 and F5 to FF start nothing.
std::size_t SequenceSize(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> unsigned {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0x100u;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t size = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned next = byte(i);
    if (next < low || next > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return size;
}

// What the escaping reads at one place: `size` bytes, written as they are
// or, when `escaped`, each byte as its escape.
struct Piece {
  std::size_t size;
  bool escaped;
};

Piece PieceAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) {
    return {1, byte < 0x20 || byte == 0x7f || (byte == '\\' && fs::kSeparator != '\\')};
  }
  const std::size_t size = SequenceSize(text, at);
  if (size == 0) return {1, true};
  // U+0080 to U+009F are C2 80 to C2 9F.
  return {size, byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F};
}

int EscapeWidth(unsigned char byte) { return byte == '\\' || byte == '\r' || byte == '\n' ? 2 : 4; }

int PieceWidth(std::string_view text, std::size_t at, Piece piece) {
  if (!piece.escaped) return 1;
  int width = 0;
  for (std::size_t i = 0; i < piece.size; ++i) width += EscapeWidth(static_cast<unsigned char>(text[at + i]));
  return width;
}

void AppendEscape(unsigned char byte, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '\\':
      out += "\\\\";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\n':
      out += "\\n";
      break;
    default:
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
  }
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Piece piece = PieceAt(text, at);
    if (piece.escaped) {
      for (std::size_t i = 0; i < piece.size; ++i) AppendEscape(static_cast<unsigned char>(text[at + i]), out);
    } else {
      out.append(text.substr(at, piece.size));
    }
    at += piece.size;
  }
  return out;
}

int TerminalSafeWidth(std::string_view text) {
  int width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Piece piece = PieceAt(text, at);
    width += PieceWidth(text, at, piece);
    at += piece.size;
  }
  return width;
}

std::size_t TerminalSafeTail(std::string_view text, int width) {
  int left = TerminalSafeWidth(text);
  std::size_t at = 0;
  while (at < text.size() && left > width) {
    const Piece piece = PieceAt(text, at);
    left -= PieceWidth(text, at, piece);
    at += piece.size;
  }
  return at;
}

}  // namespace replivo::cli
