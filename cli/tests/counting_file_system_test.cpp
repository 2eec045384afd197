#include "cli/counting_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cli/tests/cli_test_support.h"

namespace replivo::cli {
namespace {

using test::Pattern;
using test::TempFolder;
using test::WriteFile;

// Answers every verb with a mark of its own and notes which were asked.
class MarkingFileSystem final : public fs::FileSystem {
 public:
  std::vector<std::string> asked;

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string&, int& error) override {
    asked.push_back("OpenSearch");
    error = 77;
    return nullptr;
  }
  fs::Look Info(const std::string&) override {
    asked.push_back("Info");
    return fs::Look::Found(fs::PathInfo{true, {1234, 5}});
  }
  std::unique_ptr<fs::Folder> OpenFolder(const std::string& path, int&) override {
    asked.push_back("OpenFolder");
    return std::make_unique<fs::Folder>(path);
  }
  fs::Look InfoAt(const fs::Folder&, const std::string&) override {
    asked.push_back("InfoAt");
    return fs::Look::Missing(ENOENT);
  }
  int MakeFolder(const std::string&) override {
    asked.push_back("MakeFolder");
    return 78;
  }
  std::unique_ptr<fs::Folder> OpenFolderBeneath(const fs::Folder& root, const std::string& relative, int&) override {
    asked.push_back("OpenFolderBeneath");
    return std::make_unique<fs::Folder>(root.path() + relative);
  }
  int MakeFolderAt(const fs::Folder&, const std::string&) override {
    asked.push_back("MakeFolderAt");
    return 82;
  }
  int CopyFile(const std::string&, const std::string&, const fs::CopyProgress& progress,
               const std::atomic<std::int32_t>*) override {
    asked.push_back("CopyFile");
    if (progress) progress(10, 10);
    return 79;
  }
  int CheckReadable(const std::string&) override {
    asked.push_back("CheckReadable");
    return 80;
  }
  int CheckReadableAt(const fs::Folder&, const std::string&) override {
    asked.push_back("CheckReadableAt");
    return 81;
  }
  int CopyFileAt(const fs::Folder&, const fs::Folder&, const std::string&, const fs::CopyProgress&,
                 const std::atomic<std::int32_t>*) override {
    asked.push_back("CopyFileAt");
    return 83;
  }
  std::optional<std::string> ReadWholeFile(const std::string&, int& error) override {
    asked.push_back("ReadWholeFile");
    error = 84;
    return std::nullopt;
  }
};

TEST(CountingFileSystemTest, ForwardsEveryVerbToItsTarget) {
  MarkingFileSystem target;
  CountingFileSystem disk(target);
  int error = 0;
  EXPECT_EQ(disk.OpenSearch("/x", error), nullptr);
  EXPECT_EQ(error, 77);
  // Info above all: the pass asks it for every file, and the relative forms
  // too, which the base would answer through Info of a joined path.
  const fs::Look info = disk.Info("/x");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->last_write.seconds, 1234);
  const std::unique_ptr<fs::Folder> folder = disk.OpenFolder("/x", error);
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(disk.InfoAt(*folder, "y").missing());
  EXPECT_EQ(disk.MakeFolder("/x"), 78);
  EXPECT_EQ(disk.CopyFile("/x", "/y", nullptr, nullptr), 79);
  // A dry run's check, the relative one included, reaches the target's own.
  EXPECT_EQ(disk.CheckReadable("/x"), 80);
  EXPECT_EQ(disk.CheckReadableAt(*folder, "y"), 81);
  // The destination's verbs reach the target's own, which never go by path
  // (the base's defaults would).
  const std::unique_ptr<fs::Folder> below = disk.OpenFolderBeneath(*folder, "z", error);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(disk.MakeFolderAt(*below, "w"), 82);
  // The pass's copies, relative to the open folders, reach the target's own
  // relative copy; a pattern file is read by the target too.
  EXPECT_EQ(disk.CopyFileAt(*folder, *below, "v", nullptr, nullptr), 83);
  EXPECT_FALSE(disk.ReadWholeFile("/list", error).has_value());
  EXPECT_EQ(error, 84);
  EXPECT_EQ(target.asked, (std::vector<std::string>{"OpenSearch", "Info", "OpenFolder", "InfoAt", "MakeFolder",
                                                    "CopyFile", "CheckReadable", "CheckReadableAt",
                                                    "OpenFolderBeneath", "MakeFolderAt", "CopyFileAt",
                                                    "ReadWholeFile"}));
  EXPECT_EQ(disk.FilesCopied(), 0u);  // the copies failed
  // Shut, it makes no folder of either kind and starts no copy of either.
  disk.Shut();
  EXPECT_EQ(disk.MakeFolder("/x"), fs::kCancelledCode);
  EXPECT_EQ(disk.MakeFolderAt(*below, "w"), fs::kCancelledCode);
  EXPECT_EQ(disk.CopyFileAt(*folder, *below, "v", nullptr, nullptr), fs::kCancelledCode);
  EXPECT_EQ(target.asked.size(), 12u);
}

TEST(CountingFileSystemTest, CountsTheCopiesThatSucceed) {
  TempFolder tmp;
  const std::size_t big = (std::size_t{8} << 20) + 5;  // more than one chunk
  WriteFile(tmp / "empty", "");
  WriteFile(tmp / "small", "12345");
  WriteFile(tmp / "big", Pattern(big));
  CountingFileSystem disk(fs::Default());

  std::vector<std::pair<std::int64_t, std::int64_t>> seen;
  std::vector<std::uint64_t> moved;
  const fs::CopyProgress progress = [&](std::int64_t total, std::int64_t copied) {
    seen.emplace_back(total, copied);
    moved.push_back(disk.BytesMoved());
  };
  EXPECT_EQ(disk.CopyFile(tmp / "empty", tmp / "empty.copy", progress, nullptr), 0);
  EXPECT_EQ(disk.CopyFile(tmp / "small", tmp / "small.copy", progress, nullptr), 0);
  EXPECT_EQ(disk.CopyFile(tmp / "big", tmp / "big.copy", nullptr, nullptr), 0);
  EXPECT_EQ(disk.CopyFile(tmp / "big", tmp / "big.copy2", progress, nullptr), 0);

  EXPECT_EQ(disk.FilesCopied(), 4u);
  EXPECT_EQ(disk.BytesCopied(), 5 + 2 * big);
  EXPECT_EQ(disk.BytesMoved(), disk.BytesCopied());
  // The caller's routine sees what the copy reports, and the bytes moved
  // grow with the copy in progress.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), std::make_pair(std::int64_t{5}, std::int64_t{5}));
  EXPECT_EQ(seen.back(), std::make_pair(static_cast<std::int64_t>(big), static_cast<std::int64_t>(big)));
  EXPECT_EQ(moved.front(), 5u);
  EXPECT_EQ(moved.back(), 5 + 2 * big);
  EXPECT_TRUE(std::is_sorted(moved.begin(), moved.end()));
}

TEST(CountingFileSystemTest, AFailedCopyCountsNothing) {
  TempFolder tmp;
  WriteFile(tmp / "big", Pattern((std::size_t{8} << 20) * 2));
  CountingFileSystem disk(fs::Default());

  EXPECT_TRUE(fs::IsNotFound(disk.CopyFile(tmp / "missing", tmp / "copy", nullptr, nullptr)));
  // Cancelled after its first chunk: those bytes were moved, then dropped.
  std::atomic<std::int32_t> cancel{0};
  std::uint64_t moved_at_cancel = 0;
  const fs::CopyProgress cancel_after_first = [&](std::int64_t, std::int64_t) {
    moved_at_cancel = disk.BytesMoved();
    cancel.store(1);
  };
  EXPECT_EQ(disk.CopyFile(tmp / "big", tmp / "copy", cancel_after_first, &cancel), fs::kCancelledCode);
  EXPECT_GT(moved_at_cancel, 0u);
  EXPECT_EQ(disk.FilesCopied(), 0u);
  EXPECT_EQ(disk.BytesCopied(), 0u);
  EXPECT_EQ(disk.BytesMoved(), 0u);
}

TEST(CountingFileSystemThreadingTest, CopiesOnSeveralThreadsAtOnceAddUp) {
  TempFolder tmp;
  constexpr int kThreads = 4;
  constexpr int kFiles = 25;
  for (int i = 0; i < kFiles; ++i) WriteFile(tmp / ("src/" + std::to_string(i)), Pattern(1000 + i * 100, i));
  CountingFileSystem disk(fs::Default());
  std::atomic<std::uint64_t> most_moved{0};
  const fs::CopyProgress watch = [&](std::int64_t, std::int64_t) {
    std::uint64_t seen = most_moved.load();
    const std::uint64_t now = disk.BytesMoved();
    while (now > seen && !most_moved.compare_exchange_weak(seen, now)) {
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      test::MakeFolders(tmp / ("dst" + std::to_string(t)));
      for (int i = 0; i < kFiles; ++i) {
        const std::string name = std::to_string(i);
        EXPECT_EQ(disk.CopyFile(tmp / ("src/" + name), tmp / ("dst" + std::to_string(t) + "/" + name), watch, nullptr), 0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::uint64_t one_set = 0;
  for (int i = 0; i < kFiles; ++i) one_set += 1000 + i * 100;
  EXPECT_EQ(disk.FilesCopied(), std::uint64_t{kThreads} * kFiles);
  EXPECT_EQ(disk.BytesCopied(), kThreads * one_set);
  EXPECT_EQ(disk.BytesMoved(), disk.BytesCopied());  // nothing left in flight
  EXPECT_LE(most_moved.load(), disk.BytesCopied());
}

}  // namespace
}  // namespace replivo::cli
