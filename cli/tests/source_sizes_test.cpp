// The scan of the source sizes ahead of the pass: what it finds, and that it
// ends when the pass catches up with it or the command stops it.
#include "cli/source_sizes.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "engine/path_list.h"
#include "platform/fs/file_system_wrapper.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::cli {
namespace {

using fs::test::TempFolder;
using fs::test::WriteFile;

// Holds the scan in its look at one file name until the test lets it go on.
class HoldAtName final : public fs::FileSystemWrapper {
 public:
  // `name` with its separator in front, so that it matches whole names.
  explicit HoldAtName(std::string name) : FileSystemWrapper(fs::Default()), name_(std::string(1, fs::kSeparator) + std::move(name)) {}

  fs::Look ForwardInfo(const fs::Place& place) override {
    if (place.path().ends_with(name_)) Hold();
    return FileSystemWrapper::ForwardInfo(place);
  }

  void WaitHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  void Hold() {
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }

  const std::string name_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
};

// Two folders of files, in the pass's order; "gone" is listed and missing.
struct Tree {
  TempFolder tmp;
  PathList files;
  Tree() {
    WriteFile(tmp / "a/1", std::string(100, 'x'));
    WriteFile(tmp / "a/2", "");
    WriteFile(tmp / "a/3", std::string(20'000, 'x'));
    WriteFile(tmp / "b/4", std::string(7, 'x'));
    WriteFile(tmp / "b/5", std::string(3, 'x'));
    const std::string a = tmp / "a/", b = tmp / "b/";
    for (const char* name : {"1", "2", "3"}) files.Add(a, name);
    files.Add(a, "gone");
    for (const char* name : {"4", "5"}) files.Add(b, name);
  }
};

TEST(SourceSizesThreadingTest, SumsTheSizesOfAllFilesInThePasssOrder) {
  Tree tree;
  SourceSizes sizes(tree.files, fs::Default());
  sizes.Wait();
  const SourceSizes::Found found = sizes.Sizes();
  EXPECT_EQ(found.files, 6u);
  EXPECT_EQ(found.bytes, 20'110u) << "a missing file adds nothing";
}

TEST(SourceSizesThreadingTest, EndsWhenThePassCatchesUpOrAStopComes) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "caught up");
    Tree tree;
    HoldAtName disk("3");
    SourceSizes sizes(tree.files, disk);
    disk.WaitHeld();
    // The scan looks at file 3 (index 2) as the pass reaches index 4, or
    // as the command stops it: it ends after that file.
    if (stop) {
      sizes.Stop();
    } else {
      sizes.Reached(4);
    }
    disk.Release();
    sizes.Wait();
    const SourceSizes::Found found = sizes.Sizes();
    EXPECT_EQ(found.files, 3u);
    EXPECT_EQ(found.bytes, 20'100u);
  }
}

TEST(SourceSizesThreadingTest, APassBehindTheScanLetsItGoOn) {
  Tree tree;
  HoldAtName disk("3");
  SourceSizes sizes(tree.files, disk);
  disk.WaitHeld();
  sizes.Reached(2);  // at the file the scan is looking at, not past it
  disk.Release();
  sizes.Wait();
  EXPECT_EQ(sizes.Sizes().files, 6u);
  EXPECT_EQ(sizes.Sizes().bytes, 20'110u);
}

}  // namespace
}  // namespace replivo::cli
