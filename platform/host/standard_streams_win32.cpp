// On Windows the standard streams are handles in the process's parameters,
// which the C runtime's descriptors 0, 1 and 2 wrap. A program started with
// one of them missing (a service, a detached process, a parent that passed
// a handle it had closed) holds there either nothing or a number that
// names no open handle of this process. The second is the hazard: Windows
// hands out freed handle numbers again, so the first file the program
// opens may get that number and receive what the program prints. Each such
// stream is given the null device instead, in the process's parameters and
// in the runtime's descriptor.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/host/standard_streams.h"

namespace replivo::host {
namespace {

bool IsOpenHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD flags = 0;
  if (::GetHandleInformation(handle, &flags)) return true;
  // Console handles of older systems are no kernel objects; the file type
  // knows them.
  return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

}  // namespace

void OpenClosedStandardStreams() {
  static constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    if (IsOpenHandle(::GetStdHandle(kStreams[fd]))) continue;
    const HANDLE null = ::CreateFileW(L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE) continue;  // nothing more can be done without it
    ::SetStdHandle(kStreams[fd], null);
    // The runtime's descriptor gets a handle of its own, so that closing
    // one never closes the other.
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, null, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) continue;
    const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(copy), fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened < 0) {
      ::CloseHandle(copy);
      continue;
    }
    if (opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
}

}  // namespace replivo::host
