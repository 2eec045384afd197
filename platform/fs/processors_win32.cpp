#include <bit>

#include "platform/fs/processors.h"
#include "platform/fs/processors_common.h"
#include "platform/fs/win32_api.h"

namespace replivo::fs {

int UsableProcessorCount() {
  // The mask of the process's processor group; a process spread over
  // several groups reads as 0 here and gets the machine's count.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return detail::WithinMachine(0);
  return detail::WithinMachine(std::popcount(static_cast<unsigned long long>(process)));
}

}  // namespace replivo::fs
