// The processors count follows the affinity mask: a thread held to some of
// the processors it may use (as `taskset -c` holds a process) is told that
// many.
#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

#include "platform/fs/processors.h"

namespace replivo::fs {
namespace {

TEST(UsableProcessors, FollowTheAffinityMask) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  ASSERT_FALSE(cpus.empty());
  EXPECT_EQ(UsableProcessorCount(), static_cast<int>(cpus.size()));
  // On a thread of its own, held to the first one, then to the first two.
  // (Two only where the process may run on two.)
  for (const std::size_t held : {std::size_t{1}, std::size_t{2}}) {
    if (held > cpus.size()) break;
    SCOPED_TRACE(std::to_string(held) + " held");
    int told = 0;
    int set_error = 0;
    std::thread([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (std::size_t i = 0; i < held; ++i) CPU_SET(cpus[i], &some);
      set_error = sched_setaffinity(0, sizeof some, &some);
      told = UsableProcessorCount();
    }).join();
    ASSERT_EQ(set_error, 0);
    EXPECT_EQ(told, static_cast<int>(held));
  }
}

}  // namespace
}  // namespace replivo::fs
