#include <sched.h>

#include "platform/fs/processors.h"
#include "platform/fs/processors_common.h"

namespace replivo::fs {

int UsableProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // A machine of more processors than a cpu_set_t holds fails with EINVAL:
  // the machine's count then.
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return detail::WithinMachine(0);
  return detail::WithinMachine(CPU_COUNT(&allowed));
}

}  // namespace replivo::fs
