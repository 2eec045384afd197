// The real disk with gates: the search of one chosen folder waits until the
// test opens the gate, so a test can act "during the scan" for certain
// instead of racing a timer; and the first copy to report progress short of
// its end can be held there, on whichever thread copies it, so a test can act
// while that copy is truly half done. Also counts the searches and copies
// that reach the disk.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/file_system_wrapper.h"

namespace replivo::testing {

class GateFileSystem final : public fs::FileSystemWrapper {
 public:
  GateFileSystem() : FileSystemWrapper(fs::Default()) {}

  // The next search of `folder` (with or without a trailing separator) waits
  // at the gate.
  void CloseGateAt(std::string folder) {
    std::lock_guard lock(mutex_);
    gated_ = Trim(std::move(folder));
    waiting_ = false;
    open_ = false;
  }
  // True once a search is waiting at the gate; false after `timeout`.
  bool WaitAtGate(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return waiting_; });
  }
  void OpenGate() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  // The next copy that reports progress short of its end waits there (after
  // passing the report on) until ReleaseCopy.
  void HoldNextCopy() {
    std::lock_guard lock(mutex_);
    hold_copy_ = true;
    copy_waiting_ = false;
    copy_released_ = false;
  }
  bool WaitAtCopy(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return copy_waiting_; });
  }
  void ReleaseCopy() {
    std::lock_guard lock(mutex_);
    copy_released_ = true;
    changed_.notify_all();
  }

  int Searches() const {
    std::lock_guard lock(mutex_);
    return searches_;
  }
  // Searches so far of folders whose path begins with `prefix`.
  int SearchesBelow(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(searched_.begin(), searched_.end(),
                                          [&](const std::string& folder) { return folder.starts_with(prefix); }));
  }
  int Copies() const {
    std::lock_guard lock(mutex_);
    return copies_;
  }

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    {
      std::unique_lock lock(mutex_);
      ++searches_;
      searched_.push_back(folder);
      if (!gated_.empty() && Trim(folder) == gated_) {
        gated_.clear();
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
      }
    }
    return target().OpenSearch(folder, error);
  }
  int CopyFile(const std::string& source, const std::string& destination,
               const fs::CopyProgress& progress, const std::atomic<std::int32_t>* cancel) override {
    {
      std::lock_guard lock(mutex_);
      ++copies_;
    }
    const fs::CopyProgress held = [&](std::int64_t total, std::int64_t copied) {
      if (progress) progress(total, copied);
      if (copied <= 0 || copied >= total) return;
      std::unique_lock lock(mutex_);
      if (!hold_copy_) return;
      hold_copy_ = false;
      copy_waiting_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return copy_released_; });
    };
    return target().CopyFile(source, destination, held, cancel);
  }

 private:
  static std::string Trim(std::string path) {
    while (path.size() > 1 && path.back() == fs::kSeparator) path.pop_back();
    return path;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string gated_;
  bool waiting_ = false;
  bool open_ = false;
  bool hold_copy_ = false;
  bool copy_waiting_ = false;
  bool copy_released_ = false;
  int searches_ = 0;
  std::vector<std::string> searched_;
  int copies_ = 0;
};

}  // namespace replivo::testing
