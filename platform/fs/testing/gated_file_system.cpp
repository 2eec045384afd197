/*
 * Holds searches, copies and flushes of a wrapped file system at gates that a test opens, and
 * records what passes. One mutex and one condition variable serve all three gates: a caller that
 * arrives marks its gate reached and notifies, which wakes a test in WaitReached, and Open
 * notifies in turn to let the caller go on. A test closes a gate before it starts the work, waits
 * until the gate is reached, acts, and then opens it.
 */
#include "platform/fs/testing/gated_file_system.h"

#include <utility>

namespace replivo::fs::test {

// The last character stays even when it is a separator, so the root keeps a key of its own; "/a//"
// becomes "/a".
std::string GatedFileSystem::Trim(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

// Clears reached too, so that a wait after closing is not satisfied by an earlier arrival.
void GatedFileSystem::Close(Gate& gate) {
  gate.open = false;
  gate.reached = false;
}

void GatedFileSystem::Open(Gate& gate) {
  std::lock_guard lock(mutex_);
  gate.open = true;
  changed_.notify_all();
}

bool GatedFileSystem::Reached(const Gate& gate) const {
  std::lock_guard lock(mutex_);
  return gate.reached;
}

bool GatedFileSystem::WaitReached(const Gate& gate, std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return gate.reached; });
}

// The wait releases the lock, which is what lets Open take it. At an open gate the condition holds
// at once and the caller goes straight through; after kGiveUp it goes on although the gate is
// still closed.
void GatedFileSystem::Pass(Gate& gate, std::unique_lock<std::mutex>& lock) {
  gate.reached = true;
  changed_.notify_all();
  changed_.wait_for(lock, kGiveUp, [&] { return gate.open; });
}

void GatedFileSystem::CloseScanGateAt(std::string folder) {
  std::lock_guard lock(mutex_);
  scan_gate_at_ = Trim(std::move(folder));
  Close(scan_gate_);
}

void GatedFileSystem::CloseCopyGate(Release release) {
  std::lock_guard lock(mutex_);
  Close(copy_gate_);
  release_ = release;
}

void GatedFileSystem::CloseFlushGate() {
  std::lock_guard lock(mutex_);
  Close(flush_gate_);
}

int GatedFileSystem::Flush(WriteBack& write_back) {
  {
    std::unique_lock lock(mutex_);
    Pass(flush_gate_, lock);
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
    // A plain text prefix: "/a" also counts "/ab", while "/a/" leaves out "/a" itself, whose key
    // has no trailing separator.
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

std::vector<std::string> GatedFileSystem::CopiesDone() const {
  std::lock_guard lock(mutex_);
  return copies_done_;
}

std::unique_ptr<DirectorySearch> GatedFileSystem::OpenSearch(const std::string& folder, int& error) {
  {
    std::unique_lock lock(mutex_);
    const std::string key = Trim(folder);
    ++searches_[key];
    if (!scan_gate_at_.empty() && key == scan_gate_at_) {
      // Cleared before the wait, so that one search is held: another search of the same folder
      // meanwhile goes through.
      scan_gate_at_.clear();
      Pass(scan_gate_, lock);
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
  // Refers to locals of this function, so the target may call it only until the forwarded copy
  // returns.
  const CopyProgress gated = [&](std::int64_t total, std::int64_t copied) {
    if (progress) progress(total, copied);
    // The gate is looked at once per copy, at its first report short of the end. With 10 bytes in
    // chunks of 4 that is the report of 4; a gate closed after it no longer holds this copy.
    if (waited || copied >= total) return;
    waited = true;
    std::unique_lock lock(mutex_);
    if (copy_gate_.open) return;
    copy_gate_.reached = true;
    changed_.notify_all();
    const auto cancelled = [&] {
      return release_ == Release::kOpeningOrCancel && cancel != nullptr && cancel->load() != 0;
    };
    const auto give_up = std::chrono::steady_clock::now() + kGiveUp;
    // The cancel flag says nothing when it is raised: it is asked now and then.
    while (!copy_gate_.open && !cancelled() && std::chrono::steady_clock::now() < give_up) {
      changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
  };
  const int error = FileSystemWrapper::ForwardCopy(copy.WithProgress(gated));
  if (error == 0) {
    std::lock_guard lock(mutex_);
    copies_done_.push_back(copy.source().path());
  }
  return error;
}

}  // namespace replivo::fs::test
