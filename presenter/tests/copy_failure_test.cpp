// Copies that fail on the way, through the fault-injecting disk: each is
// reported once with its code, and the destination is as it was, with
// nothing left beside it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/testing/temp_folder.h"
#include "presenter/replivo.h"
#include "presenter/tests/event_log.h"
#include "platform/fs/testing/faulty_file_system.h"

namespace replivo {
namespace {

using fs::test::TempFolder;

struct FailureCase {
  const char* what;
  int code;
  std::function<void(fs::FaultyPosixCalls&, const std::string& source)> inject;
};

class CopyFailure : public ::testing::TestWithParam<std::tuple<FailureCase, bool>> {};

TEST_P(CopyFailure, IsReportedAndLeavesTheDestinationAsItWas) {
  const auto& [c, older_copy_exists] = GetParam();
  TempFolder tree;
  const std::string source = tree / "src/sub/data.bin";
  const std::string destination = tree / "dest/sub/data.bin";
  fs::test::WriteFile(source, fs::test::Pattern(256 * 1024, 7));
  fs::test::SetModificationTime(source, fs::test::LocalTime(2022, 1, 1));
  if (older_copy_exists) {
    fs::test::WriteFile(destination, "older copy");
    fs::test::SetModificationTime(destination, fs::test::LocalTime(2021, 1, 1));
  }
  const std::int64_t old_mtime = fs::test::MtimeNs(destination);

  fs::FaultyFileSystem disk;
  TReplivo engine(tree / "src", tree / "dest", disk);
  test::EventLog log;
  log.Bind(engine);
  c.inject(disk.calls(), source);
  engine.Run();

  EXPECT_EQ(log.Lines("error"),
            (std::vector<std::string>{"error Error code number: " + std::to_string(c.code) + "  " + source}));
  if (older_copy_exists) {
    EXPECT_EQ(fs::test::ContentOf(destination), "older copy");
    EXPECT_EQ(fs::test::MtimeNs(destination), old_mtime);
    EXPECT_EQ(fs::test::TreeOf(tree / "dest"), (std::vector<std::string>{"sub/data.bin"}));
  } else {
    EXPECT_EQ(fs::test::TreeOf(tree / "dest", true), (std::vector<std::string>{"sub/"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CopyFailure,
    ::testing::Combine(
        ::testing::Values(
            FailureCase{"disk_full_mid_copy", ENOSPC,
                        [](fs::FaultyPosixCalls& calls, const std::string&) {
                          calls.LimitTransfers(16 * 1024);
                          calls.FailWritesAfter(64 * 1024);
                        }},
            FailureCase{"read_error", EIO,
                        [](fs::FaultyPosixCalls& calls, const std::string&) {
                          calls.LimitTransfers(16 * 1024);
                          calls.FailReadsAfter(100 * 1024);
                        }},
            // A new file is linked into place, an update renamed over the older copy.
            FailureCase{"rename_fails", EXDEV,
                        [](fs::FaultyPosixCalls& calls, const std::string&) {
                          calls.Fail(fs::PosixCall::kRename, EXDEV);
                          calls.Fail(fs::PosixCall::kLink, EXDEV);
                        }},
            FailureCase{"source_vanishes", ENOENT,
                        [](fs::FaultyPosixCalls& calls, const std::string& source) {
                          // The pass opens the source by its name in its open
                          // folder; a copy by path would give the whole path.
                          calls.SetHook([source](fs::PosixCall call, const char* path) {
                            if (call == fs::PosixCall::kOpenSource && path != nullptr &&
                                (source == path || source.ends_with("/" + std::string(path)))) {
                              ::unlink(source.c_str());
                            }
                          });
                        }}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).what) + (std::get<1>(info.param) ? "_over_older" : "_new");
    });

// A named pipe in the source tree is listed like any file; its copy must
// fail at once instead of waiting for a writer. The pass runs on a thread of
// its own here, so that a copy that blocks fails the test, not the suite.
TEST(SpecialSourceThreading, ANamedPipeIsReportedAndThePassGoesOn) {
  TempFolder tree;
  fs::test::WriteFile(tree / "src/a.txt", "a");
  fs::test::MakeFolders(tree / "src/sub");
  const std::string pipe = tree / "src/sub/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  fs::test::WriteFile(tree / "src/z.txt", "z");

  TReplivo engine(tree / "src", tree / "dest");
  test::EventLog log;
  log.Bind(engine);
  std::future<void> pass = std::async(std::launch::async, [&] { engine.Run(); });
  if (pass.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the copy of a named pipe blocked";
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  pass.get();

  EXPECT_EQ(log.Lines("error"),
            (std::vector<std::string>{"error Error code number: " + std::to_string(EINVAL) + "  " + pipe}));
  EXPECT_EQ(fs::test::TreeOf(tree / "dest", true), (std::vector<std::string>{"a.txt", "sub/", "z.txt"}));
}

}  // namespace
}  // namespace replivo
