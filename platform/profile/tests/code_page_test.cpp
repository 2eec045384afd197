// Which bytes of a settings file are read as UTF-8 and which in the code
// page, and in which form a text is written, over a code page of the test's
// own (the Windows code pages themselves are tried under wine, in
// platform/elements/tests/gvar_container_code_page_test.cpp).
#include "platform/profile/code_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace replivo::profile {
namespace {

// The Russian letters of code page 1251 and nothing else past ASCII: bytes
// C0 to FF are А to я, A8 is Ё and B8 is ё; every other byte reads as U+FFFD.
class CyrillicCodePage final : public CodePage {
 public:
  unsigned Number() const override { return 1251; }

  std::string ToUtf8(std::string_view bytes) const override {
    std::string text;
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      char32_t character = byte;
      if (byte >= 0xC0) {
        character = 0x410 + (byte - 0xC0);
      } else if (byte == 0xA8) {
        character = 0x401;
      } else if (byte == 0xB8) {
        character = 0x451;
      } else if (byte >= 0x80) {
        character = 0xFFFD;
      }
      AppendUtf8(text, character);
    }
    return text;
  }

  std::optional<std::string> FromUtf8(std::string_view text) const override {
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size()) {
      const auto lead = static_cast<unsigned char>(text[i]);
      if (lead < 0x80) {
        bytes.push_back(static_cast<char>(lead));
        ++i;
        continue;
      }
      // Only two-byte forms are letters of this page.
      if (lead < 0xC2 || lead > 0xDF || i + 1 >= text.size()) return std::nullopt;
      const char32_t character = (char32_t{lead & 0x1Fu} << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      if (character >= 0x410 && character <= 0x44F) {
        bytes.push_back(static_cast<char>(0xC0 + (character - 0x410)));
      } else if (character == 0x401) {
        bytes.push_back('\xA8');
      } else if (character == 0x451) {
        bytes.push_back('\xB8');
      } else {
        return std::nullopt;
      }
      i += 2;
    }
    return bytes;
  }

 private:
  static void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
};

const std::string kMark = "\xEF\xBB\xBF";
const std::string kPhotoUtf8 = "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE";  // "Фото"
const std::string kPhoto1251 = "\xD4\xEE\xF2\xEE";
const std::string kChineseUtf8 = "\xE7\x85\xA7\xE7\x89\x87";  // "照片"

TEST(CodePageTest, ReadingTellsUtf8FromTheCodePage) {
  const CyrillicCodePage cyrillic;
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"the code page's letters", "sourse=Z:\\" + kPhoto1251 + "\r\n", "sourse=Z:\\" + kPhotoUtf8 + "\r\n"},
      {"UTF-8 without a mark", "sourse=Z:\\" + kPhotoUtf8 + "\n", "sourse=Z:\\" + kPhotoUtf8 + "\n"},
      {"UTF-8 behind a mark, which stays", kMark + "[path]\nsourse=" + kChineseUtf8 + "\n",
       kMark + "[path]\nsourse=" + kChineseUtf8 + "\n"},
      {"plain ASCII", "[path]\nsourse=C:\\Photos\n", "[path]\nsourse=C:\\Photos\n"},
      {"no file at all", "", ""},
      {"UTF-8 in one place and not in another: the code page", kPhotoUtf8 + "=" + kPhoto1251,
       cyrillic.ToUtf8(kPhotoUtf8) + "=" + kPhotoUtf8},
      {"an overlong form is no UTF-8", "\xC1\xBF", cyrillic.ToUtf8("\xC1\xBF")},
      {"a surrogate is no UTF-8", "\xED\xA0\x80", cyrillic.ToUtf8("\xED\xA0\x80")},
      {"past U+10FFFF is no UTF-8", "\xF4\x90\x80\x80", cyrillic.ToUtf8("\xF4\x90\x80\x80")},
      {"a form cut short is no UTF-8", "x\xD0", cyrillic.ToUtf8("x\xD0")},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeProfile(c.bytes, cyrillic), c.text) << c.name;
}

TEST(CodePageTest, WritingUsesTheCodePageWhenEveryCharacterFitsAndReadsBackAsWritten) {
  const CyrillicCodePage cyrillic;
  const struct {
    const char* name;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"letters of the code page", "[path]\nsourse=Z:\\" + kPhotoUtf8 + "\n", "[path]\nsourse=Z:\\" + kPhoto1251 + "\n"},
      {"a file read from UTF-8 that now fits loses its mark", kMark + "sourse=" + kPhotoUtf8,
       "sourse=" + kPhoto1251},
      {"one character that does not fit: UTF-8 behind a mark", "sourse=" + kPhotoUtf8 + "\ndest=" + kChineseUtf8,
       kMark + "sourse=" + kPhotoUtf8 + "\ndest=" + kChineseUtf8},
      {"already behind a mark: one mark", kMark + "dest=" + kChineseUtf8, kMark + "dest=" + kChineseUtf8},
      // "ЛЁ" is CB A8 in the code page, which is U+02E8 in UTF-8.
      {"code page bytes that would read as UTF-8: UTF-8 behind a mark", "dest=\xD0\x9B\xD0\x81",
       kMark + "dest=\xD0\x9B\xD0\x81"},
      {"plain ASCII", "[path]\r\nsourse=C:\\Photos\r\n", "[path]\r\nsourse=C:\\Photos\r\n"},
  };
  for (const auto& c : cases) {
    const std::string bytes = EncodeProfile(c.text, cyrillic);
    EXPECT_EQ(bytes, c.bytes) << c.name;
    const std::string text_without_mark = c.text.starts_with(kMark) ? c.text.substr(kMark.size()) : c.text;
    std::string back = DecodeProfile(bytes, cyrillic);
    if (back.starts_with(kMark)) back.erase(0, kMark.size());
    EXPECT_EQ(back, text_without_mark) << c.name << ": reads back";
  }
}

// Where the code page is UTF-8 (every system but Windows) the file's bytes
// are the text in both directions: a mark stays, none is added, and bytes
// that are no UTF-8 (a POSIX name may hold any) are kept.
TEST(CodePageTest, TheUtf8CodePageKeepsEveryByte) {
  const std::string samples[] = {
      "[path]\nsourse=/" + kPhoto1251 + "\n",
      kMark + "[path]\nsourse=/" + kChineseUtf8 + "\n",
      "[path]\ndest=/" + kChineseUtf8 + "\n",
  };
  for (const std::string& bytes : samples) {
    EXPECT_EQ(DecodeProfile(bytes, Utf8CodePage()), bytes);
    EXPECT_EQ(EncodeProfile(bytes, Utf8CodePage()), bytes);
  }
}

}  // namespace
}  // namespace replivo::profile
