// A destination whose folders are links, planted before the run or swapped
// in during it, as a user who may write in the destination could: nothing
// is ever written outside the destination, a file below a link that leads
// out gets an error line, the link stays, and links that stay inside are
// followed. The lookups run through a call table, so that each case runs
// with the kernel's openat2 and with the walk one name at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "presenter/replivo.h"
#include "presenter/tests/event_log.h"
#include "platform/fs/testing/temp_folder.h"
#include "platform/fs/file_system_posix.h"
#include "platform/fs/testing/faulty_posix_calls.h"

namespace replivo {
namespace {

using test::EventLog;
using fs::test::MakeLink;
using fs::test::ContentOf;
using fs::test::TempFolder;
using fs::test::TreeOf;
using fs::test::WriteFile;

std::string ErrorLine(int code, const std::string& source) {
  return "error Error code number: " + std::to_string(code) + "  " + source;
}

bool IsLink(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The disk of a case: the real backend over a call table, with openat2
// broken as on a kernel before 5.6 when `by_names`.
struct LinkDisk {
  explicit LinkDisk(bool by_names) {
    if (by_names) calls.Fail(fs::PosixCall::kOpenBeneath, ENOSYS);
  }
  fs::FaultyPosixCalls calls;
  std::unique_ptr<fs::FileSystem> disk = fs::NewPosixFileSystem(calls);
};

class DestinationLinksThreading : public ::testing::TestWithParam<std::tuple<bool /*by_names*/, int /*threads*/>> {
 protected:
  // The source, and a destination holding links of each kind beside a
  // folder outside it.
  void SetUp() override {
    const std::string real = std::filesystem::canonical(tree.path()).string();
    fs::test::MakeFolders(tree / "outside");
    WriteFile(tree / "outside/target", "not ours");
    fs::test::SetModificationTime(tree / "outside/target", fs::test::LocalTime(2001, 1, 1), 0, /*follow_links=*/true);
    for (const char* file : {".ssh/authorized_keys", "abs/key", "deep/x/y/file", "sub/up/f", "zz/cron-job",
                             "zz-abs/job", "plain.txt", "link-file"}) {
      WriteFile(tree / (std::string("src/") + file), file);
    }
    fs::test::MakeFolders(tree / "dest/in");
    fs::test::MakeFolders(tree / "dest/sub");
    MakeLink("../outside", tree / "dest/.ssh");        // relative, out
    MakeLink(real + "/outside", tree / "dest/abs");    // absolute, out
    MakeLink("../outside", tree / "dest/deep");        // out, with folders to make below
    MakeLink("../../outside", tree / "dest/sub/up");  // out from a folder below
    MakeLink("in", tree / "dest/zz");                  // relative, staying inside
    MakeLink(real + "/dest/in", tree / "dest/zz-abs");  // absolute, into the destination
    MakeLink("../outside/target", tree / "dest/link-file");  // a file link, older
  }

  std::vector<std::string> Refused() const {
    std::vector<std::string> lines;
    for (const char* file : {".ssh/authorized_keys", "abs/key", "deep/x/y/file", "sub/up/f"}) {
      lines.push_back(ErrorLine(fs::kOutsideCode, tree / (std::string("src/") + file)));
    }
    return lines;
  }

  void ExpectLinksAndOutsideAsTheyWere() const {
    EXPECT_EQ(TreeOf(tree / "outside", true), std::vector<std::string>{"target"});
    EXPECT_EQ(ContentOf(tree / "outside/target"), "not ours");
    for (const char* link : {".ssh", "abs", "deep", "sub/up", "zz", "zz-abs"}) {
      EXPECT_TRUE(IsLink(tree / (std::string("dest/") + link))) << link;
    }
  }

  TempFolder tree;
};

TEST_P(DestinationLinksThreading, NothingGoesOutAndWhatWouldIsReported) {
  const auto [by_names, threads] = GetParam();
  LinkDisk disk(by_names);
  EventLog log;
  {
    TReplivo engine(tree / "src", tree / "dest", *disk.disk);
    engine.PassThreads = threads;
    log.Bind(engine);
    engine.Run();
    engine.OnError.Clear();
  }
  // Walk order: name order, "." before letters.
  EXPECT_EQ(log.Lines("error"), Refused());
  ExpectLinksAndOutsideAsTheyWere();
  EXPECT_EQ(ContentOf(tree / "dest/in/cron-job"), "zz/cron-job");
  EXPECT_EQ(ContentOf(tree / "dest/in/job"), "zz-abs/job");
  EXPECT_EQ(ContentOf(tree / "dest/plain.txt"), "plain.txt");
  // A destination file that is a link is replaced, its target untouched.
  EXPECT_FALSE(IsLink(tree / "dest/link-file"));
  EXPECT_EQ(ContentOf(tree / "dest/link-file"), "link-file");
}

TEST_P(DestinationLinksThreading, ADryRunReportsTheSameAndWritesNothing) {
  const auto [by_names, threads] = GetParam();
  LinkDisk disk(by_names);
  const std::vector<std::string> before = TreeOf(tree / "dest", true);
  EventLog log;
  {
    TReplivo::Options options;
    options.dry_run = true;
    TReplivo engine(tree / "src", tree / "dest", *disk.disk, host::Current(), options);
    engine.PassThreads = threads;
    log.Bind(engine);
    engine.Run();
    engine.OnError.Clear();
  }
  EXPECT_EQ(log.Lines("error"), Refused());
  EXPECT_EQ(TreeOf(tree / "dest", true), before);
  ExpectLinksAndOutsideAsTheyWere();
}

INSTANTIATE_TEST_SUITE_P(Lookups, DestinationLinksThreading,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 8)), [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "by_names" : "openat2") + "_" +
                                  std::to_string(std::get<1>(info.param)) + "_threads";
                         });

// A folder of the destination swapped for a link out, at three moments:
// after the scan, as the pass makes it, and once the pass has it open.
class SwappedFolder : public ::testing::TestWithParam<bool /*by_names*/> {
 protected:
  void SetUp() override {
    fs::test::MakeFolders(tree / "outside");
    WriteFile(tree / "src/zz/cron-job", "job");
  }
  // zz renamed away to `moved`, a link out put in its place.
  void Swap(const std::string& moved) {
    ASSERT_EQ(::rename((tree / "dest/zz").c_str(), (tree / moved).c_str()), 0);
    MakeLink("../outside", tree / "dest/zz");
  }
  std::vector<std::string> Run(TReplivo& engine) {
    EventLog log;
    log.Bind(engine);
    engine.Run();
    engine.OnError.Clear();
    return log.Lines("error");
  }

  TempFolder tree;
};

TEST_P(SwappedFolder, AfterTheScanIsRefused) {
  WriteFile(tree / "dest/zz/cron-job", "older");
  fs::test::SetModificationTime(tree / "dest/zz/cron-job", fs::test::LocalTime(2001, 1, 1), 0, /*follow_links=*/true);
  LinkDisk disk(GetParam());
  TReplivo engine(tree / "src", tree / "dest", *disk.disk);
  ASSERT_EQ(engine.DestFileCount(), 1u);
  Swap("dest/zz-real");
  EXPECT_EQ(Run(engine), std::vector<std::string>{ErrorLine(fs::kOutsideCode, tree / "src/zz/cron-job")});
  EXPECT_TRUE(TreeOf(tree / "outside").empty());
  EXPECT_EQ(ContentOf(tree / "dest/zz-real/cron-job"), "older");
  EXPECT_TRUE(IsLink(tree / "dest/zz"));
}

TEST_P(SwappedFolder, WhileItIsMadeIsRefused) {
  fs::test::MakeFolders(tree / "dest");
  LinkDisk disk(GetParam());
  // Just before the folder is made, a link of its name appears.
  disk.calls.SetHook([&](fs::PosixCall call, const char* path) {
    if (call == fs::PosixCall::kMakeFolder && path != nullptr && std::string(path) == "zz" &&
        !fs::test::Exists(tree / "dest/zz")) {
      MakeLink("../outside", tree / "dest/zz");
    }
  });
  TReplivo engine(tree / "src", tree / "dest", *disk.disk);
  EXPECT_EQ(Run(engine), std::vector<std::string>{ErrorLine(fs::kOutsideCode, tree / "src/zz/cron-job")});
  EXPECT_TRUE(TreeOf(tree / "outside").empty());
  EXPECT_TRUE(IsLink(tree / "dest/zz"));
}

TEST_P(SwappedFolder, OnceOpenTheCopyStaysInTheFolderItOpened) {
  fs::test::MakeFolders(tree / "dest/zz");
  LinkDisk disk(GetParam());
  // As the copy makes its file, the folder is renamed away and a link out
  // takes its name: a copy that went by path again would follow it.
  std::atomic<bool> swapped{false};
  disk.calls.SetHook([&](fs::PosixCall call, const char*) {
    if ((call == fs::PosixCall::kOpenUnnamed || call == fs::PosixCall::kOpenTemp) && !swapped.exchange(true)) {
      Swap("dest/zz-moved");
    }
  });
  TReplivo engine(tree / "src", tree / "dest", *disk.disk);
  EXPECT_TRUE(Run(engine).empty());
  ASSERT_TRUE(swapped.load());
  EXPECT_TRUE(TreeOf(tree / "outside").empty());
  EXPECT_EQ(ContentOf(tree / "dest/zz-moved/cron-job"), "job");
}

INSTANTIATE_TEST_SUITE_P(Lookups, SwappedFolder, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "by_names" : "openat2"; });

}  // namespace
}  // namespace replivo
