#include "platform/profile/code_page.h"

#include <cstddef>
#include <utility>

namespace replivo::profile {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class Utf8 final : public CodePage {
 public:
  unsigned Number() const override { return kUtf8CodePageNumber; }
  std::string ToUtf8(std::string_view bytes) const override { return std::string(bytes); }
  std::optional<std::string> FromUtf8(std::string_view text) const override { return std::string(text); }
};

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF) holding at least one character past ASCII.
bool IsUtf8BeyondAscii(std::string_view bytes) {
  bool beyond_ascii = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    beyond_ascii = true;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the byte after the lead
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return beyond_ascii;
}

bool IsUtf8CodePage(const CodePage& code_page) { return code_page.Number() == kUtf8CodePageNumber; }

}  // namespace

const CodePage& Utf8CodePage() {
  static const Utf8 utf8;
  return utf8;
}

std::string DecodeProfile(std::string_view bytes, const CodePage& code_page) {
  if (IsUtf8CodePage(code_page) || bytes.starts_with(kByteOrderMark) || IsUtf8BeyondAscii(bytes)) {
    return std::string(bytes);
  }
  return code_page.ToUtf8(bytes);
}

std::string EncodeProfile(std::string_view text, const CodePage& code_page) {
  if (IsUtf8CodePage(code_page)) return std::string(text);
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // Bytes of the code page that happen to be valid UTF-8 (in 1251 "ЛЁ" is
  // the two bytes of U+02E8) would be read as UTF-8: such a text takes the
  // mark as well.
  if (std::optional<std::string> bytes = code_page.FromUtf8(text); bytes && !IsUtf8BeyondAscii(*bytes)) {
    return *std::move(bytes);
  }
  return std::string(kByteOrderMark) + std::string(text);
}

}  // namespace replivo::profile
