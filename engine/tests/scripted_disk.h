// File systems for the engine's tests, over the real disk (or, for
// SortedDisk and FoldingDisk, over any other):
// - SortedDisk hands out directory entries sorted by name (ascending, or
//   descending), "." and ".." first, so a test can state the walk order it
//   expects whatever order the real file system has;
// - FoldingDisk makes a destination folder case-insensitive;
// - GivingWayDisk is a destination that gives way as a whole at one file
//   (it fills up, turns read-only, or its device goes);
// - the others override one verb to fail or to report chosen progress.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/case_fold.h"
#include "platform/fs/file_system_wrapper.h"

namespace replivo::test {

class SortedDisk : public fs::FileSystemWrapper {
 public:
  explicit SortedDisk(bool descending = false, fs::FileSystem& target = fs::Default())
      : FileSystemWrapper(target), descending_(descending) {}

  // Folders (as the engine spells them) whose search cannot be opened.
  std::set<std::string> unreadable;
  // Folders whose search opens and yields no entry at all.
  std::set<std::string> without_entries;

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    if (unreadable.count(folder) != 0) {
      error = EACCES;
      return nullptr;
    }
    std::unique_ptr<fs::DirectorySearch> inner = target().OpenSearch(folder, error);
    if (!inner) return nullptr;
    std::vector<fs::DirEntry> entries;
    if (without_entries.count(folder) == 0) {
      fs::DirEntry entry;
      while (inner->Next(entry)) entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), [this](const fs::DirEntry& a, const fs::DirEntry& b) {
      const bool a_dot = a.name == "." || a.name == "..";
      const bool b_dot = b.name == "." || b.name == "..";
      if (a_dot != b_dot) return a_dot;
      return descending_ ? a.name > b.name : a.name < b.name;
    });
    return std::make_unique<Search>(std::move(entries), inner->Id());
  }

 private:
  class Search final : public fs::DirectorySearch {
   public:
    Search(std::vector<fs::DirEntry> entries, fs::FolderId id) : entries_(std::move(entries)), id_(id) {}
    bool Next(fs::DirEntry& entry) override {
      if (next_ == entries_.size()) return false;
      entry = entries_[next_++];
      return true;
    }
    fs::FolderId Id() const override { return id_; }

   private:
    std::vector<fs::DirEntry> entries_;
    std::size_t next_ = 0;
    fs::FolderId id_;
  };

  bool descending_;
};

// Copies fail with a chosen code for chosen source names (the last path
// element); every other verb is the real disk's. Making a folder can be
// failed for chosen folders too, and sources made unreadable: their copy and
// their check fail alike. Both forms of each verb (by path, relative).
class FailingDisk : public SortedDisk {
 public:
  std::vector<std::pair<std::string, int>> copy_failures;  // source name, code
  std::vector<std::pair<std::string, int>> unreadable;     // source name, code
  std::set<std::string> folders_that_fail;                 // full path, as asked
  std::atomic<int> copies{0};  // copies may run on several threads

 protected:
  int ForwardCopy(const fs::CopyRequest& copy) override {
    ++copies;
    if (const int code = CodeFor(unreadable, copy.source().path())) return code;
    if (const int code = CodeFor(copy_failures, copy.source().path())) return code;
    return SortedDisk::ForwardCopy(copy);
  }
  int ForwardCheckReadable(const fs::Place& place) override {
    if (const int code = CodeFor(unreadable, place.path())) return code;
    return SortedDisk::ForwardCheckReadable(place);
  }
  int ForwardMakeFolder(const fs::Place& place) override {
    if (folders_that_fail.count(place.path()) != 0) return EACCES;
    return SortedDisk::ForwardMakeFolder(place);
  }

 private:
  // The code `failures` holds for the last name of `source` (whichever
  // separator the path was joined with); 0 for none.
  static int CodeFor(const std::vector<std::pair<std::string, int>>& failures, const std::string& source) {
    const std::string name(std::find_if(source.rbegin(), source.rend(), fs::IsSeparator).base(), source.end());
    for (const auto& [failing, code] : failures) {
      if (failing == name) return code;
    }
    return 0;
  }
};

// A case-insensitive destination: below `root`, a name that folds onto an
// entry of its folder (as engine/case_fold.h folds) is that entry, whatever
// its spelling; the folder lists the first spelling written. Everything
// else is the target's.
class FoldingDisk : public SortedDisk {
 public:
  explicit FoldingDisk(std::string root, fs::FileSystem& target = fs::Default())
      : SortedDisk(false, target), root_(fs::WithTrailingSeparator(std::move(root))) {}

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    return SortedDisk::OpenSearch(Resolve(folder), error);
  }
  // Folders of the base class, which hold only their paths: every verb
  // goes by path, resolved here.
  std::unique_ptr<fs::Folder> OpenFolder(const std::string& path, int& error) override {
    return fs::FileSystem::OpenFolder(path, error);
  }
  std::unique_ptr<fs::Folder> OpenFolderBeneath(const fs::Folder& root, const std::string& relative,
                                                int& error) override {
    return fs::FileSystem::OpenFolderBeneath(root, relative, error);
  }

 protected:
  fs::Look ForwardInfo(const fs::Place& place) override { return target().Info(Resolve(place.path())); }
  int ForwardMakeFolder(const fs::Place& place) override { return target().MakeFolder(Resolve(place.path())); }
  int ForwardCopy(const fs::CopyRequest& copy) override {
    return target().CopyFile(copy.source().path(), Resolve(copy.destination().path()), copy.progress(),
                             copy.cancel());
  }

 private:
  std::string Resolve(const std::string& path) {
    if (!path.starts_with(root_)) return path;
    std::string resolved = root_;
    std::size_t at = root_.size();
    while (at < path.size()) {
      const auto end_at = std::find_if(path.begin() + static_cast<std::ptrdiff_t>(at), path.end(), fs::IsSeparator);
      const std::size_t end = static_cast<std::size_t>(end_at - path.begin());
      const std::string name = path.substr(at, end - at);
      std::string spelled = name;
      int error = 0;
      if (auto search = target().OpenSearch(resolved, error)) {
        for (fs::DirEntry entry; search->Next(entry);) {
          if (Folded(entry.name) == Folded(name)) {
            spelled = entry.name;
            break;
          }
        }
      }
      resolved += spelled;
      if (end < path.size()) resolved += fs::kSeparator;
      at = end + 1;
    }
    return resolved;
  }

  const std::string root_;
};

// A copy reports a chosen sequence of (total, copied) to the progress
// routine, changes nothing on disk, and succeeds.
class ScriptedProgressDisk : public SortedDisk {
 public:
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;

 protected:
  int ForwardCopy(const fs::CopyRequest& copy) override {
    for (const auto& [total, copied] : reports) {
      if (copy.progress()) copy.progress()(total, copied);
    }
    return 0;
  }
};

// A destination that gives way as a whole at the copy of one file: from it
// on every copy fails with `code` (those that ran before it stand). With
// `gone` the device or share is gone too: every look at the destination's
// root fails with `code` from then on. A copy fails with `code` too when
// its source is named in `source_failures`, the destination still whole
// (a source whose read fails).
class GivingWayDisk : public fs::FileSystemWrapper {
 public:
  GivingWayDisk(fs::FileSystem& target, std::string dest_root, std::string at_name, int code, bool gone)
      : FileSystemWrapper(target),
        dest_root_(std::move(dest_root)),
        at_name_(std::move(at_name)),
        code_(code),
        gone_(gone) {}

  std::set<std::string> source_failures;  // names

  bool GaveWay() const { return gave_way_.load(); }

 protected:
  int ForwardCopy(const fs::CopyRequest& copy) override {
    const std::string& path = copy.source().path();
    const std::string name = path.substr(path.find_last_of(fs::kSeparator) + 1);
    if (name == at_name_) gave_way_.store(true);
    if (gave_way_.load() || source_failures.count(name) != 0) return code_;
    return FileSystemWrapper::ForwardCopy(copy);
  }
  fs::Look ForwardInfo(const fs::Place& place) override {
    if (gone_ && gave_way_.load() && place.path() == dest_root_) return fs::Look::Failed(code_);
    return FileSystemWrapper::ForwardInfo(place);
  }

 private:
  const std::string dest_root_, at_name_;
  const int code_;
  const bool gone_;
  std::atomic<bool> gave_way_{false};
};

}  // namespace replivo::test
