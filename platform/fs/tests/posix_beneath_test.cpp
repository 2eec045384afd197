// Folders opened below a root, and folders made in them, with links of
// every kind on the way: those that stay below the root are followed, those
// that lead out are refused, whether the kernel's openat2 does the lookup or
// the walk one name at a time (openat2 broken with ENOSYS through the call
// table, as on a kernel before 5.6).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/file_system_posix.h"
#include "platform/fs/posix_long_path.h"
#include "platform/fs/testing/deep_paths.h"
#include "platform/fs/testing/faulty_posix_calls.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::TempFolder;

struct BeneathCase {
  const char* relative;  // below root/
  const char* opens;     // the folder it opens, below the temporary folder; nullptr: refused
  int error;             // when refused
};

// The tree: root/ with its folders, files and links, beside the folders
// outside/ and rootx/ (whose path starts with the root's).
const BeneathCase kCases[] = {
    {"", "root", 0},
    {"a/b", "root/a/b", 0},
    {"in", "root/a/b", 0},              // in -> a/b
    {"in_chain", "root/a/b", 0},        // in_chain -> in
    {"a/up", "root/c", 0},              // a/up -> ../c
    {"in/../../c", "root/c", 0},        // ".." from where the link led
    {"in_absolute", "root/a/b", 0},     // in_absolute -> /.../root/a/b
    {"itself/a", "root/a", 0},          // itself -> .
    {"out", nullptr, kOutsideCode},     // out -> ../outside
    {"out/deeper", nullptr, kOutsideCode},
    {"a/out_deep", nullptr, kOutsideCode},     // a/out_deep -> ../../outside
    {"out_absolute", nullptr, kOutsideCode},   // out_absolute -> /.../outside
    {"out_by_prefix", nullptr, kOutsideCode},  // out_by_prefix -> /.../rootx
    {"parent", nullptr, kOutsideCode},         // parent -> ..
    {"in/../../..", nullptr, kOutsideCode},
    {"file", nullptr, ENOTDIR},
    {"file/below", nullptr, ENOTDIR},
    {"missing", nullptr, ENOENT},
    {"a/missing/below", nullptr, ENOENT},
    {"dangling", nullptr, ENOENT},  // dangling -> nowhere
    {"loop", nullptr, ELOOP},       // loop -> loop2 -> loop
};

class OpenFolderBeneath : public testing::TestWithParam<bool /*by_names*/> {
 protected:
  void SetUp() override {
    for (const char* folder : {"root/a/b", "root/c", "outside", "rootx"}) test::MakeFolders(temp / folder);
    test::WriteFile(temp / "root/file", "f");
    const std::string real = std::filesystem::canonical(test::FsPath(temp.path())).string();
    Link("a/b", "root/in");
    Link("in", "root/in_chain");
    Link("../c", "root/a/up");
    Link(real + "/root/a/b", "root/in_absolute");
    Link(".", "root/itself");
    Link("../outside", "root/out");
    Link("../../outside", "root/a/out_deep");
    Link(real + "/outside", "root/out_absolute");
    Link(real + "/rootx", "root/out_by_prefix");
    Link("..", "root/parent");
    Link("nowhere", "root/dangling");
    Link("loop2", "root/loop");
    Link("loop", "root/loop2");
    if (GetParam()) calls.Fail(PosixCall::kOpenBeneath, ENOSYS);
    int error = 0;
    root = disk->OpenFolder(temp / "root", error);
    ASSERT_NE(root, nullptr) << error;
  }

  void Link(const std::string& target, const std::string& link) {
    ASSERT_EQ(::symlink(target.c_str(), (temp / link).c_str()), 0) << link;
  }

  TempFolder temp;
  FaultyPosixCalls calls;
  std::unique_ptr<FileSystem> disk = NewPosixFileSystem(calls);
  std::unique_ptr<Folder> root;
};

TEST_P(OpenFolderBeneath, FollowsLinksThatStayBelowTheRootAndRefusesThoseThatLeadOut) {
  int probes = 0;
  for (const BeneathCase& c : kCases) {
    SCOPED_TRACE(c.relative);
    int error = 0;
    const std::unique_ptr<Folder> folder = disk->OpenFolderBeneath(*root, c.relative, error);
    if (c.opens == nullptr) {
      EXPECT_EQ(folder, nullptr);
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_NE(folder, nullptr) << error;
    EXPECT_EQ(folder->path(), root->path() + c.relative + (*c.relative != '\0' ? "/" : ""));
    // The folder it stands for is the one a probe made in it lands in.
    const std::string probe = "probe" + std::to_string(++probes);
    ASSERT_EQ(disk->MakeFolderAt(*folder, probe), 0);
    EXPECT_TRUE(test::Exists(temp / (std::string(c.opens) + "/" + probe)));
  }
  EXPECT_TRUE(test::TreeOf(temp / "outside").empty());
  EXPECT_TRUE(test::TreeOf(temp / "rootx").empty());
  if (GetParam()) {
    EXPECT_EQ(calls.Count(PosixCall::kOpenBeneath), 1) << "a kernel without openat2 is asked once";
  }
}

TEST_P(OpenFolderBeneath, MakesFoldersInTheOpenFolderAndNeverThroughALinkAtTheName) {
  EXPECT_EQ(disk->MakeFolderAt(*root, "new"), 0);
  EXPECT_TRUE(disk->FolderExists(temp / "root/new"));
  EXPECT_EQ(disk->MakeFolderAt(*root, "new"), kExistsCode);
  EXPECT_EQ(disk->MakeFolderAt(*root, "file"), kExistsCode);
  for (const char* link : {"out", "dangling", "in"}) EXPECT_EQ(disk->MakeFolderAt(*root, link), kExistsCode) << link;
  EXPECT_FALSE(test::Exists(temp / "root/nowhere")) << "a dangling link's target is not made";
  EXPECT_TRUE(test::TreeOf(temp / "outside").empty());

  // The folder made in stays the one opened when its path is given to
  // another: renamed away and replaced by a link out.
  int error = 0;
  const std::unique_ptr<Folder> c = disk->OpenFolderBeneath(*root, "c", error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_EQ(::rename((temp / "root/c").c_str(), (temp / "root/c-moved").c_str()), 0);
  Link("../outside", "root/c");
  EXPECT_EQ(disk->MakeFolderAt(*c, "made"), 0);
  EXPECT_TRUE(test::Exists(temp / "root/c-moved/made"));
  EXPECT_TRUE(test::TreeOf(temp / "outside").empty());
  EXPECT_EQ(disk->OpenFolderBeneath(*root, "c/made", error), nullptr);
  EXPECT_EQ(error, kOutsideCode);
}

// Past PATH_MAX: 20 folders of 240-byte names below the root, more than
// one lookup of openat2 takes; the walk by names reaches them.
TEST_P(OpenFolderBeneath, ReachesFoldersPastPathMax) {
  const std::string name(240, 'n');
  const std::string deep = test::MakeNestedFolders(temp / "root/a", name, 20);
  const std::string relative = deep.substr((temp / "root/").size());
  ASSERT_GT(relative.size(), 4096u);
  int error = 0;
  const std::unique_ptr<Folder> folder = disk->OpenFolderBeneath(*root, relative, error);
  ASSERT_NE(folder, nullptr) << error;
  EXPECT_EQ(disk->MakeFolderAt(*folder, "end"), 0);
  EXPECT_TRUE(disk->FolderExists(deep + "/end"));
  // A link out at the bottom of it.
  const std::string out = deep + "/out";
  const AtPath at(RealPosixCalls(), out);
  ASSERT_EQ(::symlinkat((temp / "outside").c_str(), at.dirfd(), at.name()), 0);
  EXPECT_EQ(disk->OpenFolderBeneath(*root, relative + "/out", error), nullptr);
  EXPECT_EQ(error, kOutsideCode);
}

INSTANTIATE_TEST_SUITE_P(Lookups, OpenFolderBeneath, testing::Bool(),
                         [](const auto& info) { return info.param ? "one_name_at_a_time" : "openat2"; });

}  // namespace
}  // namespace replivo::fs
