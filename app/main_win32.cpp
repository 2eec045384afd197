// replivo.exe: the window program on Windows. The arguments are taken from
// the wide command line (UTF-8 whatever the code page), split and unquoted
// by the system's rules; there are no standard streams to look after in a
// program of the window subsystem.
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/ui/win32/text_win32.h"
#include "platform/ui/win32/windows_api.h"

#include <shellapi.h>  // after <windows.h>, which it needs

int main() {
  std::vector<std::string> arguments;
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments.push_back(replivo::ui::win32::Utf8(wide[i]));
    ::LocalFree(wide);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(arguments.size());
  return replivo::HiAsm(argc, argv.data());
}
