/*
 * Splits the system's wide command line and converts each argument to UTF-8. The parameters of
 * main go unused, and a failed split gives an empty vector, without even the program's path.
 */
#include <windows.h>

#include <shellapi.h>  // after <windows.h>, which it needs

#include <cwchar>

#include "platform/host/command_line.h"

namespace replivo::host {
namespace {

std::string Utf8(const wchar_t* wide) {
  const int length = static_cast<int>(std::wcslen(wide));
  if (length == 0) return {};
  // The first call only measures; with an explicit length no terminator is counted, so a lone
  // U+00E9 gives 2.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

std::vector<std::string> CommandLine(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace replivo::host
