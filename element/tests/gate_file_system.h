// The real disk with a gate: the search of one chosen folder waits until the
// test opens the gate, so a test can act "during the scan" for certain
// instead of racing a timer. Also counts the searches and copies that reach
// the disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/fs/file_system.h"

namespace replivo::testing {

class GateFileSystem final : public fs::FileSystem {
 public:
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

  int Searches() const {
    std::lock_guard lock(mutex_);
    return searches_;
  }
  int Copies() const {
    std::lock_guard lock(mutex_);
    return copies_;
  }

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    {
      std::unique_lock lock(mutex_);
      ++searches_;
      if (!gated_.empty() && Trim(folder) == gated_) {
        gated_.clear();
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
      }
    }
    return fs::Default().OpenSearch(folder, error);
  }
  fs::Look Info(const std::string& path) override { return fs::Default().Info(path); }
  int MakeFolder(const std::string& path) override { return fs::Default().MakeFolder(path); }
  int CopyFile(const std::string& source, const std::string& destination,
               const fs::CopyProgress& progress, const std::atomic<std::int32_t>* cancel) override {
    {
      std::lock_guard lock(mutex_);
      ++copies_;
    }
    return fs::Default().CopyFile(source, destination, progress, cancel);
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
  int searches_ = 0;
  int copies_ = 0;
};

}  // namespace replivo::testing
