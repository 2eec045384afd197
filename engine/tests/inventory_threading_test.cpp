// The two walks of the inventory side by side: the destination is counted on
// a thread of its own while the source walk goes on, over one file system.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "engine/update_core.h"
#include "platform/fs/testing/temp_folder.h"
#include "platform/fs/file_system_wrapper.h"

namespace replivo {
namespace {

using fs::test::TempFolder;
using fs::test::WriteFile;

// Holds the source walk at one folder until the destination count has
// listed a chosen folder of its own, which only a count running beside the
// walk can do.
class MeetingDisk final : public fs::FileSystemWrapper {
 public:
  MeetingDisk(std::string hold_at, std::string wait_for)
      : FileSystemWrapper(fs::Default()), hold_at_(std::move(hold_at)), wait_for_(std::move(wait_for)) {}

  bool met() const {
    std::lock_guard lock(mutex_);
    return met_;
  }

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    std::unique_lock lock(mutex_);
    if (folder == wait_for_) {
      counted_ = true;
      changed_.notify_all();
    } else if (folder == hold_at_) {
      met_ = changed_.wait_for(lock, std::chrono::seconds(20), [&] { return counted_; });
    }
    lock.unlock();
    return FileSystemWrapper::OpenSearch(folder, error);
  }

 private:
  const std::string hold_at_, wait_for_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool counted_ = false;
  bool met_ = false;
};

TEST(InventoryThreading, TheDestinationIsCountedBesideTheSourceWalk) {
  TempFolder tree;
  for (const char* file : {"a.txt", "m/b.txt", "m/n/c.txt", "z.txt"}) WriteFile(tree / "src/" + file, "s");
  for (const char* file : {"old.txt", "deep/er/old.txt", "deep/x.txt"}) WriteFile(tree / "dest/" + file, "d");
  MeetingDisk disk(tree / "src/m/n/", tree / "dest/deep/er/");
  UpdateCore core(tree / "src", tree / "dest", disk);
  EXPECT_TRUE(disk.met()) << "the source walk reached its folder and the count never came";
  EXPECT_EQ(core.SourceFiles().Count(), 4u);
  EXPECT_EQ(core.DestFileCount(), 3u);
}

}  // namespace
}  // namespace replivo
