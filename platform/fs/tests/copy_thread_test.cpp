// Copies that meet another thread: a cancel flag raised from outside, copies
// side by side into one folder, and named pipes that must not block (the
// copy runs on a thread of its own there, so a fault cannot hang the suite).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/posix_copy.h"
#include "platform/fs/testing/faulty_file_system.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::SnapshotOf;
using test::TempFolder;

class ThreadedCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    test::MakeFolder(src);
    test::MakeFolder(dst);
    test::WriteFile(dst + "/f", "the older copy, which must survive");
  }

  // Copies on another thread. Should the copy block on the pipe at `fifo`,
  // a writer comes and goes after a generous wait to free it, and the test
  // fails instead of hanging.
  int CopyWatched(FileSystem& disk, const std::string& fifo) {
    std::future<int> result =
        std::async(std::launch::async, [&] { return disk.CopyFile(src + "/f", dst + "/f", {}, nullptr); });
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the copy blocked on a named pipe";
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    return result.get();
  }

  TempFolder temp;
  const std::string src = temp / "src";
  const std::string dst = temp / "dst";
};

TEST_F(ThreadedCopyTest, ANamedPipeSourceFailsWithoutBlocking) {
  ASSERT_EQ(::mkfifo((src + "/f").c_str(), 0644), 0);
  const test::FolderState before = SnapshotOf(dst);
  EXPECT_EQ(CopyWatched(Default(), src + "/f"), EINVAL);
  EXPECT_EQ(SnapshotOf(dst), before);
}

TEST_F(ThreadedCopyTest, ASourceSwappedForANamedPipeBeforeTheOpenFailsWithoutBlocking) {
  test::WriteFile(src + "/f", "regular when looked at");
  FaultyFileSystem disk;
  disk.calls().SetHook([](PosixCall call, const char* path) {
    if (call != PosixCall::kOpenSource) return;
    ::unlink(path);
    ::mkfifo(path, 0644);
  });
  const test::FolderState before = SnapshotOf(dst);
  EXPECT_EQ(CopyWatched(disk, src + "/f"), EINVAL);
  EXPECT_EQ(SnapshotOf(dst), before);
}

TEST_F(ThreadedCopyTest, CancelFromAnotherThreadMidCopy) {
  // Three chunks. The copying thread waits in its first progress call until
  // the other thread has raised the flag, so the flag is certain to come
  // mid-copy however fast the disk is.
  test::WriteFile(src + "/f", test::Pattern(2 * kCopyChunk + 4096));
  const test::FolderState before = SnapshotOf(dst);
  std::atomic<std::int32_t> cancel{0};
  std::mutex mutex;
  std::condition_variable changed;
  bool copy_started = false;
  bool flag_raised = false;

  std::thread canceller([&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return copy_started; });
    cancel.store(1);
    flag_raised = true;
    changed.notify_all();
  });
  int progress_calls = 0;
  const CopyProgress progress = [&](std::int64_t, std::int64_t) {
    if (++progress_calls > 1) return;
    std::unique_lock lock(mutex);
    copy_started = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return flag_raised; });
  };
  const int result = Default().CopyFile(src + "/f", dst + "/f", progress, &cancel);
  canceller.join();

  EXPECT_EQ(result, ECANCELED);
  EXPECT_EQ(progress_calls, 1);
  EXPECT_EQ(SnapshotOf(dst), before);
}

TEST_F(ThreadedCopyTest, CopiesSideBySideIntoOneFolderDoNotMeet) {
  constexpr int kThreads = 4;
  constexpr int kFilesEach = 25;
  for (int i = 0; i < kThreads * kFilesEach; ++i) {
    test::WriteFile(src + "/" + std::to_string(i), test::Pattern(3000 + i, i));
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t * kFilesEach; i < (t + 1) * kFilesEach; ++i) {
        const std::string name = "/" + std::to_string(i);
        if (Default().CopyFile(src + name, dst + name, {}, nullptr) != 0) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  const test::FolderState after = SnapshotOf(dst);
  EXPECT_EQ(after.size(), static_cast<std::size_t>(kThreads * kFilesEach) + 1);  // and "f"
  for (int i = 0; i < kThreads * kFilesEach; ++i) {
    const auto found = after.find(std::to_string(i));
    ASSERT_NE(found, after.end()) << i;
    EXPECT_TRUE(found->second.content == test::Pattern(3000 + i, i)) << i;
  }
}

}  // namespace
}  // namespace replivo::fs
