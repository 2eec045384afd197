// The POSIX settings-file verbs over the calls double: every failure of the
// replacement leaves the old file as it was and no temporary file beside
// it; the small read never waits on a pipe nor reads past its limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fs/settings_disk.h"
#include "platform/fs/testing/faulty_file_system.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::TempFolder;

// Runs ReplaceFile and ReadSmallFile on real files while faults or changes strike at chosen system
// calls. The replace tests start from this text and check what is left in the folder afterwards.
// The read tests put a pipe, a device or a changed file at the path and count the calls made, with
// FifoWatchdog turning a hang into a failure.
const std::string kOld = "[path]\nsourse=/old\n";

TEST(PosixReplaceFileTest, EveryFailureLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    const char* name;
    // Arms one fault on the calls of the case's own disk, so that none carries over to the next.
    std::function<void(FaultyPosixCalls&)> fault;
    int error;
  } cases[] = {
      {"the disk fills up half way", [](FaultyPosixCalls& c) { c.FailWritesAfter(10, ENOSPC); }, ENOSPC},
      {"the temporary file cannot be made", [](FaultyPosixCalls& c) { c.Fail(PosixCall::kOpenTemp, EACCES); },
       EACCES},
      {"the rename fails", [](FaultyPosixCalls& c) { c.Fail(PosixCall::kRename, EXDEV); }, EXDEV},
      {"a late write error at close", [](FaultyPosixCalls& c) { c.Fail(PosixCall::kClose, EIO); }, EIO},
      {"the bits cannot be set", [](FaultyPosixCalls& c) { c.Fail(PosixCall::kFchmod, EROFS); }, EROFS},
  };
  for (const auto& c : cases) {
    TempFolder tmp;
    const std::string file = tmp / "Setings.ini";
    test::WriteFile(file, kOld);
    FaultyFileSystem disk;
    c.fault(disk.calls());
    // The new text is 119 bytes, so a disk that is full after 10 fails in the middle of the write.
    EXPECT_EQ(disk.ReplaceFile(file, kOld + std::string(100, 'n')), c.error) << c.name;
    EXPECT_EQ(test::ReadFile(file), kOld) << c.name;
    // The folder must hold exactly this one name; a temporary file left behind would show as a
    // second.
    EXPECT_EQ(test::TreeOf(tmp.path()), std::vector<std::string>{"Setings.ini"}) << c.name;
  }
}

TEST(PosixReplaceFileTest, TheNewFileKeepsTheOldFilesPermissionBits) {
  TempFolder tmp;
  const std::string file = tmp / "Setings.ini";
  test::WriteFile(file, kOld);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(DefaultSettingsDisk().ReplaceFile(file, "[path]\n"), 0);
  // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(test::StatOf(file).st_mode & 07777, 0640u);
}

// Should a read wait on `fifo` after all, a writer comes and goes after a
// while and Fired() tells, so that the test fails instead of hanging.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::string fifo)
      : thread_([this, fifo = std::move(fifo)] {
          std::unique_lock<std::mutex> lock(mutex_);
          // The predicate is tested before waiting too, so a done_ set before the thread got here
          // is not missed.
          if (done_changed_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
          fired_ = true;
          // Without a reader, a non-blocking open for writing fails at once, so the watchdog
          // cannot hang itself. With one waiting, the open releases it and the close gives it end
          // of file.
          const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) ::close(fd);
        }) {}
  bool Fired() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
  }
  // Ends the wait early, so a passing test does not take ten seconds. The join is needed because
  // destroying a running std::thread ends the program.
  ~FifoWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  bool fired_ = false;
  // Declared last: members are built in order, and the thread uses the ones above as soon as it
  // starts.
  std::thread thread_;
};

TEST(PosixReadSmallFileTest, APipeOrADeviceIsRefusedWithoutBeingOpened) {
  TempFolder tmp;
  const std::string fifo = tmp / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = tmp / "zero";
  // /dev/zero never ends, so reading it to the end would not finish.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  for (const std::string& path : {fifo, zero}) {
    FifoWatchdog watchdog(fifo);
    FaultyFileSystem disk;
    int error = 0;
    EXPECT_FALSE(disk.ReadSmallFile(path, 1 << 20, error).has_value()) << path;
    EXPECT_EQ(error, kNotRegularFileCode) << path;
    // The refusal must come from the look alone, before any open.
    EXPECT_EQ(disk.calls().Count(PosixCall::kOpenSource), 0) << path;
    EXPECT_FALSE(watchdog.Fired()) << path << ": the read waited for a writer";
  }
}

// What the path turns into between the look and the open, or while it is
// read: the open must not wait, and the reads stop past the limit.
TEST(PosixReadSmallFileTest, APathChangedAfterTheLookIsStillRefused) {
  constexpr std::size_t kLimit = 1000;
  const struct {
    const char* name;
    // The call at which the change strikes; kOpenSource puts it after the look has seen a small
    // regular file.
    PosixCall when;
    std::function<void(const std::string& path)> change;
    int error;
  } cases[] = {
      {"swapped for a pipe", PosixCall::kOpenSource,
       [](const std::string& path) {
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       kNotRegularFileCode},
      {"swapped for a folder", PosixCall::kOpenSource,
       [](const std::string& path) {
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
       },
       kIsFolderCode},
      {"grows past the limit once open", PosixCall::kRead,
       [](const std::string& path) { test::WriteFile(path, test::Pattern(kLimit * 50)); }, kTooLargeCode},
  };
  for (const auto& c : cases) {
    TempFolder tmp;
    const std::string file = tmp / "Setings.ini";
    test::WriteFile(file, kOld);
    FifoWatchdog watchdog(file);
    FaultyFileSystem disk;
    bool changed = false;
    disk.calls().SetHook([&](PosixCall call, const char*) {
      // The change happens once: a second run of the folder case would fail, since unlink refuses
      // a folder.
      if (call != c.when || changed) return;
      changed = true;
      c.change(file);
    });
    int error = 0;
    EXPECT_FALSE(disk.ReadSmallFile(file, kLimit, error).has_value()) << c.name;
    // Without this, a refusal for another reason could pass although the change never took place.
    EXPECT_TRUE(changed) << c.name;
    EXPECT_FALSE(watchdog.Fired()) << c.name << ": the read waited for a writer";
    EXPECT_EQ(error, c.error) << c.name;
    // The grown file has 50,000 bytes against a limit of 1,000, so one read must be enough to
    // refuse it.
    EXPECT_LE(disk.calls().Count(PosixCall::kRead), 1) << c.name << ": nothing read past the limit";
  }
}

}  // namespace
}  // namespace replivo::fs
