// A FileSystem that forwards every verb to another one and counts what the
// copies move: files and bytes of the copies that succeeded, and the bytes
// of the copy in progress. The engine reports per cents only; the terminal
// line and the summary want bytes.
//
// It is also how the command's stop reaches the walk: the engine cannot be
// stopped before it is built, and building it is the walk. After Shut the
// disk is closed as fs::ClosableFileSystem says (searches end, copies and new
// folders refuse with fs::kCancelledCode, the reading verbs go on).
//
// Every other verb is forwarded unchanged (by the wrapper), the optional ones
// too: the default of a verb the target answers in one call to the OS may
// cost more than one.
//
// Threads: copies may run on several threads at once (the engine copies
// small files ahead of its pass), and the counters may be read from any
// thread meanwhile.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/fs/file_system.h"
#include "platform/fs/closable_file_system.h"

namespace replivo::cli {

class CountingFileSystem final : public fs::ClosableFileSystem {
 public:
  // `target` must outlive this object.
  explicit CountingFileSystem(fs::FileSystem& target) : ClosableFileSystem(target) {}

  // Any thread, any time; never waits.
  void Shut() { shut_.store(true); }
  bool IsShut() const { return shut_.load(); }
  bool Closed() const override { return IsShut(); }

  int CopyFile(const std::string& source, const std::string& destination, const fs::CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override;
  int CopyFileAt(const fs::Folder& source_folder, const fs::Folder& dest_folder, const std::string& name,
                 const fs::CopyProgress& progress, const std::atomic<std::int32_t>* cancel) override;
  int CopyFileFlushed(const std::string& source, const std::string& destination, const fs::CopyProgress& progress,
                      const std::atomic<std::int32_t>* cancel, fs::WriteBack& write_back) override;
  int CopyFileAtFlushed(const fs::Folder& source_folder, const fs::Folder& dest_folder, const std::string& name,
                        const fs::CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                        fs::WriteBack& write_back) override;

  // Copies that succeeded, and their bytes.
  std::uint64_t FilesCopied() const { return files_copied_.load(std::memory_order_relaxed); }
  std::uint64_t BytesCopied() const { return bytes_copied_.load(std::memory_order_relaxed); }
  // Bytes of the copies that succeeded plus those of the copies in progress.
  std::uint64_t BytesMoved() const {
    const std::int64_t in_progress = in_progress_.load(std::memory_order_relaxed);
    return bytes_copied_.load(std::memory_order_relaxed) + static_cast<std::uint64_t>(std::max<std::int64_t>(in_progress, 0));
  }

 private:
  // One copy through `copy` (this layer's refusal, then the target's CopyFile
  // or CopyFileAt, plain or flushed), counted.
  int Counted(const fs::CopyProgress& progress,
              const std::function<int(const fs::CopyProgress& counting)>& copy);

  std::atomic<bool> shut_{false};
  std::atomic<std::uint64_t> files_copied_{0};
  std::atomic<std::uint64_t> bytes_copied_{0};
  // The bytes reported so far by the copies still running, all together.
  std::atomic<std::int64_t> in_progress_{0};
};

}  // namespace replivo::cli
