// How many processors this process may run on: what sizes the threads that
// are bound by the processors (the source walk, the pass on a local disk).
#pragma once

namespace replivo::fs {

// The processors of the machine this process may run on, as its affinity
// mask allows (`taskset -c 0,1` gives 2): at least 1, at most
// std::thread::hardware_concurrency() when that is known. Where the mask
// cannot be read, the machine's count (hardware_concurrency, or 1 when that
// is unknown). Asked of the calling thread's mask on Linux, which a thread
// inherits from the one that made it.
int UsableProcessorCount();

}  // namespace replivo::fs
