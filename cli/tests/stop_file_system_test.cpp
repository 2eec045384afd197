#include "cli/stop_file_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/tests/cli_test_support.h"

namespace replivo::cli {
namespace {

using test::Exists;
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

TEST(StopFileSystemTest, ForwardsEveryVerbToItsTarget) {
  MarkingFileSystem target;
  StopFileSystem disk(target);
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
  // Shut, it makes no folder of either kind and starts no copy of either.
  disk.Shut();
  EXPECT_EQ(disk.MakeFolder("/x"), fs::kCancelledCode);
  EXPECT_EQ(disk.MakeFolderAt(*below, "w"), fs::kCancelledCode);
  EXPECT_EQ(disk.CopyFileAt(*folder, *below, "v", nullptr, nullptr), fs::kCancelledCode);
  EXPECT_EQ(target.asked.size(), 12u);
}

// Shut while a walk lists a folder: what it lists next
// ends, nothing more is written, and what was there can still be looked at.
TEST(StopFileSystemTest, AfterShutListingsEndAndNothingIsWritten) {
  TempFolder tmp;
  for (const std::string name : {"a", "b", "c"}) WriteFile(tmp / ("src/" + name), name);
  StopFileSystem disk(fs::Default());
  int error = 0;
  std::unique_ptr<fs::DirectorySearch> search = disk.OpenSearch(tmp / "src/", error);
  ASSERT_NE(search, nullptr) << error;
  fs::DirEntry entry;
  ASSERT_TRUE(search->Next(entry));
  EXPECT_FALSE(disk.IsShut());

  disk.Shut();
  EXPECT_TRUE(disk.IsShut());
  EXPECT_FALSE(search->Next(entry)) << "the open listing goes on after the stop";
  EXPECT_EQ(search->Error(), fs::kCancelledCode);
  EXPECT_EQ(disk.OpenSearch(tmp / "src/", error), nullptr);
  EXPECT_EQ(error, fs::kCancelledCode);
  EXPECT_EQ(disk.MakeFolder(tmp / "made"), fs::kCancelledCode);
  EXPECT_EQ(disk.CopyFile(tmp / "src/a", tmp / "copy", nullptr, nullptr), fs::kCancelledCode);
  EXPECT_FALSE(Exists(tmp / "made"));
  EXPECT_FALSE(Exists(tmp / "copy"));
  EXPECT_TRUE(disk.FolderExists(tmp / "src")) << "the reading verbs go on";
}

}  // namespace
}  // namespace replivo::cli
