#include <string>

#include "platform/fs/win32_api.h"
#include "platform/fs/win32_path.h"
#include "platform/profile/code_page.h"

namespace replivo::profile {
namespace {

// An ANSI code page through the system's own conversions.
class AnsiCodePage final : public CodePage {
 public:
  explicit AnsiCodePage(UINT number) : number_(number) {}

  unsigned Number() const override { return number_; }

  std::string ToUtf8(std::string_view bytes) const override {
    const std::wstring wide = ToWide(bytes);
    return fs::win32::ToUtf8(wide);
  }

  std::optional<std::string> FromUtf8(std::string_view text) const override {
    std::wstring wide;
    if (fs::win32::ToWide(text, wide) != 0) return std::nullopt;
    if (wide.empty()) return std::string();
    // No best fit: without it "ā" would quietly become "a", a name that may
    // lead to another folder. A character without a form at all takes the
    // default character and sets the flag.
    BOOL used_default = FALSE;
    const int length = ::WideCharToMultiByte(number_, WC_NO_BEST_FIT_CHARS, wide.data(),
                                             static_cast<int>(wide.size()), nullptr, 0, nullptr, &used_default);
    if (length <= 0 || used_default) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(number_, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                          length, nullptr, &used_default);
    if (used_default) return std::nullopt;
    // And back: the bytes must read as the very characters they came from.
    if (ToWide(bytes) != wide) return std::nullopt;
    return bytes;
  }

 private:
  std::wstring ToWide(std::string_view bytes) const {
    if (bytes.empty()) return std::wstring();
    const int length =
        ::MultiByteToWideChar(number_, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
      ::MultiByteToWideChar(number_, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    }
    return wide;
  }

  UINT number_;
};

// The code page that programs without one of their own get. GetACP answers
// for this process, whose manifest makes it UTF-8 (and thereby every narrow
// call); the system locale's ANSI code page is then the one the others use.
UINT SystemAnsiCodePage() {
  const UINT own = ::GetACP();
  if (own != CP_UTF8) return own;
  DWORD number = 0;
  if (::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&number), sizeof number / sizeof(wchar_t)) == 0 ||
      number == 0) {
    return CP_UTF8;
  }
  return number;
}

}  // namespace

const CodePage& SettingsCodePage() {
  static const UINT number = SystemAnsiCodePage();
  if (number == CP_UTF8) return Utf8CodePage();
  static const AnsiCodePage ansi(number);
  return ansi;
}

}  // namespace replivo::profile
