#include "platform/fs/testing/gated_file_system.h"

#include <utility>

namespace replivo::fs::test {

std::string GatedFileSystem::Trim(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

void GatedFileSystem::CloseScanGateAt(std::string folder) {
  std::lock_guard lock(mutex_);
  scan_gate_ = Trim(std::move(folder));
  at_scan_gate_ = false;
  scan_open_ = false;
}

void GatedFileSystem::OpenScanGate() {
  std::lock_guard lock(mutex_);
  scan_open_ = true;
  changed_.notify_all();
}

bool GatedFileSystem::AtScanGate() const {
  std::lock_guard lock(mutex_);
  return at_scan_gate_;
}

bool GatedFileSystem::WaitAtScanGate(std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return at_scan_gate_; });
}

void GatedFileSystem::CloseCopyGate(Release release) {
  std::lock_guard lock(mutex_);
  copy_open_ = false;
  release_ = release;
  in_copy_ = false;
}

void GatedFileSystem::OpenCopyGate() {
  std::lock_guard lock(mutex_);
  copy_open_ = true;
  changed_.notify_all();
}

bool GatedFileSystem::InCopy() const {
  std::lock_guard lock(mutex_);
  return in_copy_;
}

bool GatedFileSystem::WaitInCopy(std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return in_copy_; });
}

void GatedFileSystem::CloseFlushGate() {
  std::lock_guard lock(mutex_);
  flush_open_ = false;
  in_flush_ = false;
}

void GatedFileSystem::OpenFlushGate() {
  std::lock_guard lock(mutex_);
  flush_open_ = true;
  changed_.notify_all();
}

bool GatedFileSystem::InFlush() const {
  std::lock_guard lock(mutex_);
  return in_flush_;
}

int GatedFileSystem::Flush(WriteBack& write_back) {
  {
    std::unique_lock lock(mutex_);
    in_flush_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, kGiveUp, [&] { return flush_open_; });
  }
  return FileSystemWrapper::Flush(write_back);
}

int GatedFileSystem::SearchesOf(const std::string& folder) const {
  std::lock_guard lock(mutex_);
  const auto it = searches_.find(Trim(folder));
  return it == searches_.end() ? 0 : it->second;
}

int GatedFileSystem::SearchesBelow(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const auto& [folder, searches] : searches_) {
    if (folder.starts_with(prefix)) count += searches;
  }
  return count;
}

int GatedFileSystem::LooksAt(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = looks_.find(Trim(path));
  return it == looks_.end() ? 0 : it->second;
}

std::vector<std::string> GatedFileSystem::Copies() const {
  std::lock_guard lock(mutex_);
  return copies_;
}

std::unique_ptr<DirectorySearch> GatedFileSystem::OpenSearch(const std::string& folder, int& error) {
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

Look GatedFileSystem::ForwardInfo(const Place& place) {
  {
    std::lock_guard lock(mutex_);
    ++looks_[Trim(place.path())];
  }
  return FileSystemWrapper::ForwardInfo(place);
}

int GatedFileSystem::ForwardCopy(const CopyRequest& copy) {
  {
    std::lock_guard lock(mutex_);
    copies_.push_back(copy.source().path());
  }
  const CopyProgress& progress = copy.progress();
  const std::atomic<std::int32_t>* cancel = copy.cancel();
  bool waited = false;
  const CopyProgress gated = [&](std::int64_t total, std::int64_t copied) {
    if (progress) progress(total, copied);
    if (waited || copied >= total) return;
    waited = true;
    std::unique_lock lock(mutex_);
    if (copy_open_) return;
    in_copy_ = true;
    changed_.notify_all();
    const auto cancelled = [&] {
      return release_ == Release::kOpeningOrCancel && cancel != nullptr && cancel->load() != 0;
    };
    const auto give_up = std::chrono::steady_clock::now() + kGiveUp;
    // The cancel flag says nothing when it is raised: it is asked now and then.
    while (!copy_open_ && !cancelled() && std::chrono::steady_clock::now() < give_up) {
      changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
  };
  return FileSystemWrapper::ForwardCopy(copy.WithProgress(gated));
}

}  // namespace replivo::fs::test
