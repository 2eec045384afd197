// The real disk with two gates, so that a test can act "during the scan" or
// "during a copy" for certain instead of racing a timer:
//
// - the search of one chosen folder waits until the scan gate opens;
// - a copy, after its first chunk, waits until the copy gate opens or the
//   copy's own cancel flag is raised (the engine's stop), and then goes on,
//   so a raised flag abandons the copy in the real copy code;
// - a run's flush waits until the flush gate opens, then flushes.
//
// It also counts the searches and folder checks of each path and records
// the copies.
// Every wait gives up after a minute, so a broken test fails instead of
// hanging.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/testing/file_system_wrapper.h"

namespace replivo::testing {

class GatedDisk final : public fs::FileSystemWrapper {
 public:
  explicit GatedDisk(fs::FileSystem& target = fs::Default()) : FileSystemWrapper(target) {}

  void CloseScanGateAt(std::string folder) {
    std::lock_guard lock(mutex_);
    scan_gate_ = Trim(std::move(folder));
    at_scan_gate_ = false;
    scan_open_ = false;
  }
  void OpenScanGate() {
    std::lock_guard lock(mutex_);
    scan_open_ = true;
    changed_.notify_all();
  }

  // True once the search waits at the scan gate.
  bool AtScanGate() const {
    std::lock_guard lock(mutex_);
    return at_scan_gate_;
  }

  void CloseCopyGate() {
    std::lock_guard lock(mutex_);
    copy_open_ = false;
    in_copy_ = false;
  }
  void OpenCopyGate() {
    std::lock_guard lock(mutex_);
    copy_open_ = true;
    changed_.notify_all();
  }
  // True once a copy has moved its first chunk and waits at the gate.
  bool WaitInCopy() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGiveUp, [&] { return in_copy_; });
  }

  bool InCopy() const {
    std::lock_guard lock(mutex_);
    return in_copy_;
  }

  void CloseFlushGate() {
    std::lock_guard lock(mutex_);
    flush_open_ = false;
    in_flush_ = false;
  }
  void OpenFlushGate() {
    std::lock_guard lock(mutex_);
    flush_open_ = true;
    changed_.notify_all();
  }
  // True once a flush waits at the gate.
  bool InFlush() const {
    std::lock_guard lock(mutex_);
    return in_flush_;
  }

  int Flush(fs::WriteBack& write_back) override {
    {
      std::unique_lock lock(mutex_);
      in_flush_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, kGiveUp, [&] { return flush_open_; });
    }
    return FileSystemWrapper::Flush(write_back);
  }

  int SearchesOf(const std::string& folder) const {
    std::lock_guard lock(mutex_);
    auto it = searches_.find(Trim(folder));
    return it == searches_.end() ? 0 : it->second;
  }
  int DirectoryChecksOf(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = directory_checks_.find(Trim(path));
    return it == directory_checks_.end() ? 0 : it->second;
  }
  std::vector<std::string> Copies() const {
    std::lock_guard lock(mutex_);
    return copies_;
  }

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    {
      std::unique_lock lock(mutex_);
      const std::string key = Trim(folder);
      ++searches_[key];
      if (!scan_gate_.empty() && key == scan_gate_) {
        scan_gate_.clear();
        at_scan_gate_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, kGiveUp, [&] { return scan_open_; });
      }
    }
    return FileSystemWrapper::OpenSearch(folder, error);
  }

  fs::Look Info(const std::string& path) override {
    {
      std::lock_guard lock(mutex_);
      ++directory_checks_[Trim(path)];
    }
    return FileSystemWrapper::Info(path);
  }

  int CopyFile(const std::string& source, const std::string& destination, const fs::CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override {
    {
      std::lock_guard lock(mutex_);
      copies_.push_back(source);
    }
    bool first_chunk = true;
    const fs::CopyProgress gated = [&](std::int64_t total, std::int64_t copied) {
      if (progress) progress(total, copied);
      if (!first_chunk) return;
      first_chunk = false;
      std::unique_lock lock(mutex_);
      in_copy_ = true;
      changed_.notify_all();
      const auto give_up = std::chrono::steady_clock::now() + kGiveUp;
      while (!copy_open_ && (cancel == nullptr || cancel->load() == 0) &&
             std::chrono::steady_clock::now() < give_up) {
        changed_.wait_for(lock, std::chrono::milliseconds(2));
      }
    };
    return FileSystemWrapper::CopyFile(source, destination, gated, cancel);
  }

 private:
  static constexpr std::chrono::seconds kGiveUp{60};

  static std::string Trim(std::string path) {
    while (path.size() > 1 && path.back() == fs::kSeparator) path.pop_back();
    return path;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string scan_gate_;
  bool at_scan_gate_ = false;
  bool scan_open_ = true;
  bool copy_open_ = true;
  bool in_copy_ = false;
  bool flush_open_ = true;
  bool in_flush_ = false;
  std::map<std::string, int> searches_;
  std::map<std::string, int> directory_checks_;
  std::vector<std::string> copies_;
};

}  // namespace replivo::testing
