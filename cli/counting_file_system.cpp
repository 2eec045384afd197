#include "cli/counting_file_system.h"

namespace replivo::cli {

int CountingFileSystem::ForwardCopy(const fs::CopyRequest& copy) {
  std::int64_t size = 0;      // stays 0 for an empty file, which has no chunk
  std::int64_t reported = 0;  // this copy's share of in_progress_
  const fs::CopyProgress counting = [&](std::int64_t total, std::int64_t copied) {
    size = total;
    in_progress_.fetch_add(copied - reported, std::memory_order_relaxed);
    reported = copied;
    if (copy.progress()) copy.progress()(total, copied);
  };
  const int error = ClosableFileSystem::ForwardCopy(copy.WithProgress(counting));
  if (error == 0) {
    files_copied_.fetch_add(1, std::memory_order_relaxed);
    bytes_copied_.fetch_add(static_cast<std::uint64_t>(size), std::memory_order_relaxed);
  }
  in_progress_.fetch_sub(reported, std::memory_order_relaxed);
  return error;
}

}  // namespace replivo::cli
