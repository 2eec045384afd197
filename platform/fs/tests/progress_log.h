// Records the progress calls of a copy and checks their shape.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/fs/file_system.h"

namespace replivo::fs::test {

struct ProgressLog {
  std::vector<std::pair<std::int64_t, std::int64_t>> calls;  // (total, copied)

  CopyProgress Routine() {
    return [this](std::int64_t total, std::int64_t copied) { calls.emplace_back(total, copied); };
  }
};

// Every call names the file's size; the bytes copied only grow and end at
// the size. A file of size 0 has no chunk and so no call.
inline void ExpectCompleteProgress(const ProgressLog& log, std::int64_t size) {
  if (size == 0) {
    EXPECT_TRUE(log.calls.empty());
    return;
  }
  ASSERT_FALSE(log.calls.empty());
  std::int64_t before = 0;
  for (const auto& [total, copied] : log.calls) {
    EXPECT_EQ(total, size);
    EXPECT_GT(copied, before);
    before = copied;
  }
  EXPECT_EQ(log.calls.back().second, size);
}

}  // namespace replivo::fs::test
