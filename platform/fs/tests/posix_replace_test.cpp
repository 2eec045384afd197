// The POSIX settings-file replacement over the calls double: every failure
// leaves the old file as it was and no temporary file beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs/testing/faulty_file_system.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::TempFolder;

const std::string kOld = "[path]\nsourse=/old\n";

TEST(PosixReplaceFileTest, EveryFailureLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    const char* name;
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
    EXPECT_EQ(disk.ReplaceFile(file, kOld + std::string(100, 'n')), c.error) << c.name;
    EXPECT_EQ(test::ReadFile(file), kOld) << c.name;
    EXPECT_EQ(test::TreeOf(tmp.path()), std::vector<std::string>{"Setings.ini"}) << c.name;
  }
}

TEST(PosixReplaceFileTest, TheNewFileKeepsTheOldFilesPermissionBits) {
  TempFolder tmp;
  const std::string file = tmp / "Setings.ini";
  test::WriteFile(file, kOld);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(Default().ReplaceFile(file, "[path]\n"), 0);
  EXPECT_EQ(test::StatOf(file).st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace replivo::fs
