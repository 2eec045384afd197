// A file system with two gates over another one (the real disk by default),
// so that a test acts "during the scan" or "during a copy" for certain
// instead of racing a timer:
//
// - the scan gate: the next search of one chosen folder waits until the
//   gate opens;
// - the copy gate: while it is closed, each copy that reports progress short
//   of its end (a file of more than one chunk) waits there, after passing
//   the report on, until the gate opens, or, when closed so, until the
//   copy's own cancel flag is raised (the engine's stop), and then goes on,
//   so that a raised flag abandons the copy in the target's own copy code;
// - the flush gate: while it is closed, a run's flush waits there until it
//   opens, then flushes.
//
// It counts the searches and the looks of each path and records the copies.
// Every wait gives up after a minute, so that a broken test fails instead
// of hanging.
//
// Threads: every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/file_system_wrapper.h"

namespace replivo::fs::test {

class GatedFileSystem final : public FileSystemWrapper {
 public:
  static constexpr std::chrono::seconds kGiveUp{60};

  // What lets a copy held at the closed copy gate go on.
  enum class Release : bool { kOpening, kOpeningOrCancel };

  explicit GatedFileSystem(FileSystem& target = Default()) : FileSystemWrapper(target) {}

  // `folder` with or without a trailing separator.
  void CloseScanGateAt(std::string folder);
  void OpenScanGate() { Open(scan_gate_); }
  // True once a search waits at the scan gate; WaitAtScanGate waits for it
  // (false when it gave up).
  bool AtScanGate() const { return Reached(scan_gate_); }
  bool WaitAtScanGate(std::chrono::seconds timeout = kGiveUp) { return WaitReached(scan_gate_, timeout); }

  void CloseCopyGate(Release release = Release::kOpeningOrCancel);
  void OpenCopyGate() { Open(copy_gate_); }
  // True once a copy waits at the copy gate; WaitInCopy waits for it.
  bool InCopy() const { return Reached(copy_gate_); }
  bool WaitInCopy(std::chrono::seconds timeout = kGiveUp) { return WaitReached(copy_gate_, timeout); }

  void CloseFlushGate();
  void OpenFlushGate() { Open(flush_gate_); }
  // True once a flush waits at the flush gate.
  bool InFlush() const { return Reached(flush_gate_); }

  // The searches of `folder` so far (with or without a trailing separator);
  // the searches of every folder whose path begins with `prefix`; the looks
  // (Info, InfoAt) at `path`; the source of every copy (CopyFile, CopyFileAt),
  // in the order they began; the source of every copy that has returned
  // success, in the order they returned.
  int SearchesOf(const std::string& folder) const;
  int SearchesBelow(const std::string& prefix) const;
  int LooksAt(const std::string& path) const;
  std::vector<std::string> Copies() const;
  std::vector<std::string> CopiesDone() const;

  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override;
  int Flush(WriteBack& write_back) override;

 protected:
  // Every form of each: the relative looks and copies of the pass too, and
  // the flushed copies.
  Look ForwardInfo(const Place& place) override;
  int ForwardCopy(const CopyRequest& copy) override;

 private:
  // One of the three gates; its members under mutex_.
  struct Gate {
    bool open = true;
    bool reached = false;  // something waits there, or has since it closed
  };

  static std::string Trim(std::string path);
  // Close under the lock; the others take it.
  static void Close(Gate& gate);
  void Open(Gate& gate);
  bool Reached(const Gate& gate) const;
  bool WaitReached(const Gate& gate, std::chrono::seconds timeout);
  // Says that a caller has come to `gate` and waits until it opens (or
  // gives up); `lock` holds mutex_.
  void Pass(Gate& gate, std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string scan_gate_at_;  // the folder whose next search waits; empty: none
  Gate scan_gate_, copy_gate_, flush_gate_;
  Release release_ = Release::kOpeningOrCancel;
  std::map<std::string, int> searches_;
  std::map<std::string, int> looks_;
  std::vector<std::string> copies_;
  std::vector<std::string> copies_done_;
};

}  // namespace replivo::fs::test
