// Stop from another thread while a large file is being copied: the copy is
// abandoned with one error line, OnEnd fires on both threads, and the
// destination holds nothing partial.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "presenter/replivo.h"
#include "presenter/tests/event_log.h"
#include "engine/tests/scripted_disk.h"
#include "presenter/tests/held_copy_disk.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo {
namespace {

using namespace std::chrono_literals;
using fs::test::TempFolder;

class StopThreading : public ::testing::TestWithParam<bool> {};

TEST_P(StopThreading, AbandonsTheCopyInProgressCleanly) {
  const bool older_copy_exists = GetParam();
  TempFolder tree;
  const std::string big = tree / "src/a-big.bin";
  fs::test::WriteFile(big, fs::test::Pattern(24u << 20, 3));  // three chunks of the real copy
  fs::test::WriteFile(tree / "src/b-after.txt", "b");
  fs::test::SetModificationTime(big, fs::test::LocalTime(2023, 5, 5));
  if (older_copy_exists) {
    fs::test::WriteFile(tree / "dest/a-big.bin", "older copy");
    fs::test::SetModificationTime(tree / "dest/a-big.bin", fs::test::LocalTime(2020, 5, 5));
  }
  const std::int64_t old_mtime = fs::test::MtimeNs(tree / "dest/a-big.bin");

  // The real copy, held after its first chunk until the engine is stopped.
  test::SortedDisk sorted;
  test::HeldCopyDisk disk(sorted, test::HeldCopyDisk::Every{});
  TReplivo engine(tree / "src", tree / "dest", disk);
  disk.engine = &engine;
  test::EventLog log;
  log.Bind(engine);

  std::thread stopper([&] {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!disk.holding && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    engine.Stop();
  });
  engine.Run();
  const std::thread::id stopper_id = stopper.get_id();
  stopper.join();

  EXPECT_EQ(log.Lines("error"),
            (std::vector<std::string>{"error Error code number: " + std::to_string(fs::kCancelledCode) + "  " + big}));
  EXPECT_EQ(log.Lines("end").size(), 2u);
  EXPECT_EQ(log.EndThreads(), (std::vector<std::thread::id>{stopper_id, std::this_thread::get_id()}));
  const std::vector<std::string> lines = log.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{lines[lines.size() - 4], "end", "file-names ", "progress 0"}));
  EXPECT_TRUE(lines[lines.size() - 4].starts_with("error ")) << "the abandoned copy, then the end";

  // b-after.txt was never started, and nothing partial stands anywhere.
  if (older_copy_exists) {
    EXPECT_EQ(fs::test::TreeOf(tree / "dest"), (std::vector<std::string>{"a-big.bin"}));
    EXPECT_EQ(fs::test::ContentOf(tree / "dest/a-big.bin"), "older copy");
    EXPECT_EQ(fs::test::MtimeNs(tree / "dest/a-big.bin"), old_mtime);
  } else {
    EXPECT_TRUE(fs::test::TreeOf(tree / "dest").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Destinations, StopThreading, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "over_older_copy" : "new_file"; });

}  // namespace
}  // namespace replivo
