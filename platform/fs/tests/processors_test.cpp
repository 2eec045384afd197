// The processors this process may run on, on either platform.
#include <gtest/gtest.h>

#include <thread>

#include "platform/fs/processors.h"

namespace replivo::fs {
namespace {

TEST(UsableProcessors, AtLeastOneAndNoMoreThanTheMachineHas) {
  const int usable = UsableProcessorCount();
  EXPECT_GE(usable, 1);
  const int machine = static_cast<int>(std::thread::hardware_concurrency());
  if (machine > 0) {
    EXPECT_LE(usable, machine);
  }
}

}  // namespace
}  // namespace replivo::fs
