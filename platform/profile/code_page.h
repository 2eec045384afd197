// The settings file's bytes and the UTF-8 text the profile rules work on.
//
// On Windows a settings file is in the system's ANSI code page: that is how
// the system's profile functions write it, and how every program that reads
// it with them (an older copy of this one among them) takes its bytes. Other
// systems keep UTF-8, where bytes and text are one.
//
// Reading (DecodeProfile): a file that begins with the UTF-8 byte-order mark,
// or whose bytes are valid UTF-8 and not all ASCII, is UTF-8; any other file
// is in the code page. Writing (EncodeProfile): in the code page when every
// character of the text has a form there that reads back as itself and the
// result cannot be taken for UTF-8 by the rule above; otherwise UTF-8 behind
// a byte-order mark. So whatever is written reads back as written.
//
// The text keeps a byte-order mark the file began with (the profile rules
// skip it, profile_text.h); EncodeProfile decides anew whether one is
// written. With the UTF-8 code page both directions keep the bytes as they
// are, also bytes that are no UTF-8 (a POSIX file name may hold any).
//
// Thread-safe: code pages hold no state that changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace replivo::profile {

// Windows' number of the UTF-8 code page (CP_UTF8).
inline constexpr unsigned kUtf8CodePageNumber = 65001;

// One code page: the conversions between its bytes and UTF-8.
class CodePage {
 public:
  virtual ~CodePage() = default;
  // The code page's number as Windows counts them (1251, 65001 ...).
  virtual unsigned Number() const = 0;
  // `bytes` of this code page as UTF-8. Every byte is taken; one that the
  // code page leaves undefined becomes whatever the system makes of it.
  virtual std::string ToUtf8(std::string_view bytes) const = 0;
  // `text` (UTF-8) in this code page; nullopt when a character of it has no
  // form there that turns back into the same character, or when `text` is
  // no UTF-8.
  virtual std::optional<std::string> FromUtf8(std::string_view text) const = 0;
};

// UTF-8 itself: bytes are kept as they are in both directions.
const CodePage& Utf8CodePage();

// The code page of settings files on this system: on Windows the system's
// ANSI code page (the one programs without a code page of their own get,
// also when this program runs with UTF-8 as its own); UTF-8 elsewhere.
const CodePage& SettingsCodePage();

// The file's bytes as text (see above).
std::string DecodeProfile(std::string_view bytes, const CodePage& code_page);

// The text as the file's bytes (see above).
std::string EncodeProfile(std::string_view text, const CodePage& code_page);

}  // namespace replivo::profile
