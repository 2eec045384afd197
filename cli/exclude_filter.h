// The --exclude patterns: which entries the source walk leaves out.
//
// Each pattern is matched with the shell's rules for file names, where '*'
// and '?' never match a '/' (as fnmatch with FNM_PATHNAME; bracket
// expressions take ranges and '!' or '^', not character classes). On
// Windows '\\' is a separator like '/', in patterns too, and so escapes
// nothing:
// - a pattern without '/' matches the name of a file or folder at any depth;
// - a pattern with '/' matches the path below SOURCE ("build/*/obj"); one
//   leading '/' is dropped, so "/notes.txt" is the one at the top only;
// - a trailing '/' makes the pattern match folders only ("cache/").
// An entry is left out when any pattern matches it.
//
// Threads: Add before the walk; Matches may then be called from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/file_system.h"

namespace replivo::cli {

class ExcludeFilter {
 public:
  // Adds one pattern; one that is empty once its slashes are read (as "/"
  // is) matches nothing and is dropped.
  void Add(std::string_view given);
  bool Empty() const { return rules_.empty(); }

  // `relative` is the entry's path below SOURCE, with the separator (or,
  // on Windows, either one) between names.
  bool Matches(std::string_view relative, bool is_folder) const;

 private:
  struct Rule {
    std::string glob;
    bool whole_path = false;    // matched against the relative path, not the name
    bool folders_only = false;
  };
  std::vector<Rule> rules_;
};

// Appends the patterns of the file at `path` on `disk`, one a line: a line
// feed ends a line (a CR before it is dropped), empty lines and lines
// starting with '#' are skipped. The file is read to its end, so it may be a
// pipe ("<(...)", /dev/stdin). Returns 0 or the error code that reading the
// file met.
int ReadPatternFile(fs::FileSystem& disk, const std::string& path, std::vector<std::string>& patterns);

}  // namespace replivo::cli
