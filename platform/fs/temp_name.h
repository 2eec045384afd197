// The name of a temporary file beside a destination, the same on every
// backend: ".replivo-<pid>-<n>-<random>.tmp". Unique within the process by
// its counter; the process id and the random part keep two processes apart,
// also a leftover of a crashed run and wine's small process ids that come
// back run after run. Short, so that a destination name of the full 255
// bytes still leaves room beside it. ASCII only.
//
// Threads: any thread.
#pragma once

#include <string>

namespace replivo::fs {

std::string TempFileName(unsigned long process_id);

}  // namespace replivo::fs
