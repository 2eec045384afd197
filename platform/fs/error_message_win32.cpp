#include <string>

#include "platform/fs/file_system.h"
#include "platform/fs/win32_api.h"
#include "platform/fs/win32_path.h"

namespace replivo::fs {

std::string ErrorMessage(int error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "error " + std::to_string(error);
  std::string message = win32::ToUtf8(std::wstring_view(text, length));
  ::LocalFree(text);
  // The system's texts end in ".\r\n"; the lines they go into end
  // themselves, as the POSIX texts expect.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  if (!message.empty() && message.back() == '.') message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace replivo::fs
