// The copy on file systems made for the test: a small tmpfs that fills up
// mid-copy, and exFAT and FAT through their FUSE drivers, which have no
// unnamed files, keep no permission bits and keep coarse times. Each case
// skips, saying why, where its file system cannot be made (no root, no
// /dev/fuse, no loop device, the tools not installed).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/fs/file_system.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::SnapshotOf;
using test::TempFolder;

// Runs a shell command quietly; true when it exits 0.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The first line a command prints; "" when it fails.
std::string Output(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return "";
  char line[512] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  if (::pclose(pipe) != 0 || !got) return "";
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A file system mounted on a folder of a temporary folder for one test, and
// unmounted (with its loop device let go) when the object goes.
class ScratchMount {
 public:
  // `why_not` says what is missing when the result is null.
  static std::unique_ptr<ScratchMount> Tmpfs(const std::string& size, std::string& why_not) {
    auto mount = std::unique_ptr<ScratchMount>(new ScratchMount);
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", mount->path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_not = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      return nullptr;
    }
    mount->mounted_ = true;
    return mount;
  }

  static std::unique_ptr<ScratchMount> Exfat(std::string& why_not) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return Refuse(why_not, "no /dev/fuse");
    if (!Run("command -v mkfs.exfat") || !Run("command -v mount.exfat-fuse")) {
      return Refuse(why_not, "exfatprogs or exfat-fuse not installed");
    }
    auto mount = std::unique_ptr<ScratchMount>(new ScratchMount);
    const std::string image = mount->temp_ / "image";
    if (!Run("truncate -s 32M " + image) || !Run("mkfs.exfat " + image)) {
      return Refuse(why_not, "mkfs.exfat failed");
    }
    // The FUSE driver takes block devices only.
    mount->loop_ = Output("losetup --find --show " + image);
    if (mount->loop_.empty()) return Refuse(why_not, "no loop device to be had");
    if (!Run("mount.exfat-fuse " + mount->loop_ + " " + mount->path())) {
      return Refuse(why_not, "mount.exfat-fuse failed");
    }
    mount->mounted_ = true;
    return mount;
  }

  static std::unique_ptr<ScratchMount> Fat(std::string& why_not) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return Refuse(why_not, "no /dev/fuse");
    if (!Run("command -v mkfs.vfat") || !Run("command -v fusefat")) {
      return Refuse(why_not, "dosfstools or fusefat not installed");
    }
    auto mount = std::unique_ptr<ScratchMount>(new ScratchMount);
    const std::string image = mount->temp_ / "image";
    if (!Run("truncate -s 32M " + image) || !Run("mkfs.vfat " + image)) {
      return Refuse(why_not, "mkfs.vfat failed");
    }
    // "rw+": fusefat mounts read-only unless told its writing is wanted.
    if (!Run("fusefat -o rw+ " + image + " " + mount->path())) return Refuse(why_not, "fusefat failed");
    mount->mounted_ = true;
    return mount;
  }

  ~ScratchMount() {
    if (mounted_ && ::umount2(path().c_str(), 0) != 0) ::umount2(path().c_str(), MNT_DETACH);
    if (!loop_.empty()) {
      // The FUSE daemon lets go of the device as it exits, just after the
      // unmount; retry until it has.
      for (int attempt = 0; attempt < 50 && !Run("losetup -d " + loop_); ++attempt) ::usleep(100'000);
    }
  }

  const std::string& path() const { return path_; }

 private:
  ScratchMount() : temp_("replivo-fs-mount"), path_(temp_ / "mnt") { test::MakeFolder(path_); }

  static std::unique_ptr<ScratchMount> Refuse(std::string& why_not, const std::string& reason) {
    why_not = reason;
    return nullptr;
  }

  TempFolder temp_;
  std::string path_;
  std::string loop_;
  bool mounted_ = false;
};

class CopyRealFsTest : public testing::Test {
 protected:
  void SetUp() override { test::MakeFolder(src); }

  TempFolder temp;
  const std::string src = temp / "src";
};

TEST_F(CopyRealFsTest, ADiskThatFillsUpMidCopyLeavesTheOlderCopyAndItsSpace) {
  std::string why_not;
  const auto disk = ScratchMount::Tmpfs("1m", why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const std::string dst = disk->path();
  test::WriteFile(src + "/big", test::Pattern(3 << 20));
  test::WriteFile(src + "/small", "fits");
  test::WriteFile(dst + "/big", "the older copy, which must survive");
  const test::FolderState before = SnapshotOf(dst);
  struct statvfs space_before {};
  ASSERT_EQ(::statvfs(dst.c_str(), &space_before), 0);

  for (const char* name : {"big", "new"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Default().CopyFile(src + "/big", dst + "/" + name, {}, nullptr), ENOSPC);
    EXPECT_EQ(SnapshotOf(dst), before);
    struct statvfs space_after {};
    ASSERT_EQ(::statvfs(dst.c_str(), &space_after), 0);
    EXPECT_EQ(space_after.f_bfree, space_before.f_bfree) << "the half copy still holds its space";
  }
  // What fits is still copied.
  ASSERT_EQ(Default().CopyFile(src + "/small", dst + "/small", {}, nullptr), 0);
  EXPECT_EQ(test::ReadFile(dst + "/small"), "fits");
}

// What one FUSE file system keeps of a file's time: exFAT through its FUSE
// driver keeps whole seconds. fusefat (whose fchmod gives ENOSYS) stamps a
// file with the moment its daemon writes it back, after the last close, so
// no copy keeps a time there: 0, not looked at.
struct FuseCase {
  const char* story;
  std::unique_ptr<ScratchMount> (*make)(std::string&);
  std::int64_t time_step_ns;
};

class CopyFuseTest : public CopyRealFsTest, public testing::WithParamInterface<FuseCase> {};

TEST_P(CopyFuseTest, CopiesWhereThereAreNoUnnamedFilesNorPermissionBits) {
  std::string why_not;
  const auto disk = GetParam().make(why_not);
  if (!disk) GTEST_SKIP() << GetParam().story << ": " << why_not;
  const std::string dst = disk->path();
  const std::string content = test::Pattern(300'000);
  test::WriteFile(src + "/f", content);
  ASSERT_EQ(::chmod((src + "/f").c_str(), 0640), 0);
  constexpr std::int64_t kSeconds = 1'700'000'000;
  test::SetModificationTime(src + "/f", kSeconds, 0);

  // New, then over an older copy: both take the named temporary file.
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    if (replacing) {
      test::WriteFile(dst + "/f", "the older copy");
      test::SetModificationTime(dst + "/f", 1'000'000'000, 0);
    }
    ASSERT_EQ(Default().CopyFile(src + "/f", dst + "/f", {}, nullptr), 0);
    const test::FolderState after = SnapshotOf(dst);
    ASSERT_EQ(after.size(), 1u) << "a stray file is left";
    EXPECT_TRUE(after.at("f").content == content);
    if (const std::int64_t step = GetParam().time_step_ns) {
      EXPECT_EQ(after.at("f").mtime_ns / step, kSeconds * 1'000'000'000 / step);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fuse, CopyFuseTest,
                         testing::Values(FuseCase{"exFAT through exfat-fuse", &ScratchMount::Exfat, 1'000'000'000},
                                         FuseCase{"FAT through fusefat", &ScratchMount::Fat, 0}),
                         [](const testing::TestParamInfo<FuseCase>& info) {
                           return std::string(info.index == 0 ? "Exfat" : "Fat");
                         });

}  // namespace
}  // namespace replivo::fs
