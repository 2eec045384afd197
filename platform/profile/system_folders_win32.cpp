#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/win32_api.h"
#include "platform/fs/win32_path.h"
#include "platform/profile/executable_folder.h"
#include "platform/profile/system_folders.h"

#include <shlobj.h>  // after <windows.h>, which it needs

namespace replivo::profile {
namespace {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && !fs::IsSeparator(folder.back())) folder.push_back(fs::kSeparator);
  return folder;
}

// One of the "give me a folder" calls that take a buffer and its size in
// characters and return the length (or, when the buffer is short, the size
// needed); empty on failure.
template <class Call>
std::string FolderFrom(Call call) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const UINT length = call(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      return WithSeparator(fs::win32::ToUtf8(buffer));
    }
    buffer.resize(length + 1);
  }
  return std::string();
}

}  // namespace

std::string ExecutableFolder() {
  // GetModuleFileNameW cuts the name short, without saying so but with
  // ERROR_INSUFFICIENT_BUFFER, when the buffer is too small.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::string() : fs::win32::ToUtf8(std::wstring_view(path).substr(0, slash + 1));
}

std::string UserConfigFolder() {
  // %APPDATA% first, as the shell sets it for every process and as a user
  // or a test may point it elsewhere; a relative one is ignored.
  if (const wchar_t* appdata = ::_wgetenv(L"APPDATA")) {
    const std::wstring_view value(appdata);
    const bool absolute = (value.size() >= 3 && value[1] == L':' && (value[2] == L'\\' || value[2] == L'/')) ||
                          value.starts_with(L"\\\\");
    if (absolute) return WithSeparator(fs::win32::ToUtf8(value));
  }
  wchar_t* known = nullptr;
  std::string folder;
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK && known != nullptr) {
    folder = WithSeparator(fs::win32::ToUtf8(known));
  }
  ::CoTaskMemFree(known);
  return folder;
}

bool FolderAcceptsNewFiles(const std::string& folder) {
  // Windows has no cheap question for it (the folder's read-only attribute
  // forbids nothing; ACLs, read-only media and locked-down program folders
  // do), so a file is made there and goes again when its handle closes.
  if (folder.empty() || !fs::Default().FolderExists(folder)) return false;
  std::wstring wide;
  if (fs::win32::LongPath(folder, wide) != 0) return false;
  if (wide.back() != L'\\') wide.push_back(L'\\');
  std::random_device device;
  wide += L".replivo-probe-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(device()) + L".tmp";
  const HANDLE probe = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(probe);
  return true;
}

namespace {

// A known folder's path, without a trailing separator; empty when the
// system has none (no 32-bit Program Files on a 32-bit system).
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* known = nullptr;
  std::wstring folder;
  if (::SHGetKnownFolderPath(id, 0, nullptr, &known) == S_OK && known != nullptr) folder = known;
  ::CoTaskMemFree(known);
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

}  // namespace

bool UnderSystemPrefix(std::string_view folder) {
  std::wstring wide;
  if (fs::win32::ToWide(folder, wide) != 0) return false;
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  for (const std::wstring& install : {KnownFolder(FOLDERID_ProgramFiles), KnownFolder(FOLDERID_ProgramFilesX86),
                                      KnownFolder(FOLDERID_Windows)}) {
    if (install.empty() || wide.size() < install.size()) continue;
    const bool same = ::CompareStringOrdinal(wide.data(), static_cast<int>(install.size()), install.data(),
                                             static_cast<int>(install.size()), TRUE) == CSTR_EQUAL;
    if (same && (wide.size() == install.size() || wide[install.size()] == L'\\')) return true;
  }
  return false;
}

bool IsSystemFolder(const std::string& folder) { return UnderSystemPrefix(folder); }

std::string WindowsFolder() {
  return FolderFrom([](wchar_t* buffer, UINT size) { return ::GetWindowsDirectoryW(buffer, size); });
}

std::string TempFolder() {
  return FolderFrom([](wchar_t* buffer, UINT size) { return static_cast<UINT>(::GetTempPathW(size, buffer)); });
}

std::string SystemFolder() {
  return FolderFrom([](wchar_t* buffer, UINT size) { return ::GetSystemDirectoryW(buffer, size); });
}

}  // namespace replivo::profile
