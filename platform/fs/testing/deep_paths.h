// Test helpers for trees the usual helpers cannot reach: paths longer than
// PATH_MAX (made, read and removed one folder at a time relative to an open
// descriptor), a lowered descriptor limit, and a run of this test program as
// an unprivileged user, for folders that only root may list.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fs/testing/remove_tree.h"

namespace replivo::fs::test {

// Makes `depth` nested folders named `name` below the existing `folder`;
// returns the path of the innermost one (no trailing separator).
std::string MakeNestedFolders(const std::string& folder, const std::string& name, int depth);
// Writes `content` to the file `path`, whose folder exists; any length.
void WriteFileAnyLength(const std::string& path, const std::string& content);
// The content of `path` (any length), or nullopt when it cannot be opened.
std::optional<std::string> ContentAnyLength(const std::string& path);
// RemoveTreeAnyLength: remove_tree.h.

// Lowers the soft limit of open descriptors for the object's life.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft);
  ~DescriptorLimit();
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  struct rlimit saved_ {};
  bool ok_ = false;
};

// Runs the test `test_name` of this program again (it may be DISABLED_) as
// the user and group 65534 with no other groups, through setpriv when this
// process is root, with `argument` in the environment. The child prints
// its findings with ReportToParent; they come back here in order.
struct OtherUserRun {
  bool ran = false;           // false: the run could not be made (see why_not)
  std::string why_not;
  int exit_status = -1;
  std::vector<std::string> lines;
};
OtherUserRun RunAsOtherUser(const std::string& test_name, const std::string& argument);
// In that child: the argument; nullopt in an ordinary test run.
std::optional<std::string> OtherUserArgument();
void ReportToParent(const std::string& line);

}  // namespace replivo::fs::test
