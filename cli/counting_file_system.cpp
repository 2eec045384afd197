/*
 * Counts what copies move by putting a callback of its own between the copy and the caller's
 * progress. The four copy verbs differ only in the base call they hand to Counted. While a copy
 * runs, its bytes stand in in_progress_; success adds the file's size to bytes_copied_, and either
 * outcome takes the copy's share out of in_progress_.
 */
#include "cli/counting_file_system.h"

#include <functional>

namespace replivo::cli {

int CountingFileSystem::CopyFile(const std::string& source, const std::string& destination,
                                 const fs::CopyProgress& progress, const std::atomic<std::int32_t>* cancel) {
  return Counted(progress, [&](const fs::CopyProgress& counting) {
    // The qualified name calls the base version directly; a virtual call would come back to this
    // override and never end.
    return ClosableFileSystem::CopyFile(source, destination, counting, cancel);
  });
}

int CountingFileSystem::CopyFileAt(const fs::Folder& source_folder, const fs::Folder& dest_folder,
                                   const std::string& name, const fs::CopyProgress& progress,
                                   const std::atomic<std::int32_t>* cancel) {
  return Counted(progress, [&](const fs::CopyProgress& counting) {
    return ClosableFileSystem::CopyFileAt(source_folder, dest_folder, name, counting, cancel);
  });
}

int CountingFileSystem::CopyFileFlushed(const std::string& source, const std::string& destination,
                                        const fs::CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                                        fs::WriteBack& write_back) {
  return Counted(progress, [&](const fs::CopyProgress& counting) {
    return ClosableFileSystem::CopyFileFlushed(source, destination, counting, cancel, write_back);
  });
}

int CountingFileSystem::CopyFileAtFlushed(const fs::Folder& source_folder, const fs::Folder& dest_folder,
                                          const std::string& name, const fs::CopyProgress& progress,
                                          const std::atomic<std::int32_t>* cancel, fs::WriteBack& write_back) {
  return Counted(progress, [&](const fs::CopyProgress& counting) {
    return ClosableFileSystem::CopyFileAtFlushed(source_folder, dest_folder, name, counting, cancel, write_back);
  });
}

int CountingFileSystem::Counted(const fs::CopyProgress& progress,
                                const std::function<int(const fs::CopyProgress& counting)>& copy) {
  std::int64_t size = 0;      // stays 0 for an empty file, which has no chunk
  std::int64_t reported = 0;  // this copy's share of in_progress_
  const fs::CopyProgress counting = [&](std::int64_t total, std::int64_t copied) {
    size = total;
    // Reports are running totals, so only the difference is added: reports of 4 and then 10 add 4
    // and 6. The sum is shared by parallel copies and cannot simply be set.
    in_progress_.fetch_add(copied - reported, std::memory_order_relaxed);
    reported = copied;
    // An empty std::function would throw when called, so a caller without progress is skipped.
    if (progress) progress(total, copied);
  };
  const int error = copy(counting);
  if (error == 0) {
    files_copied_.fetch_add(1, std::memory_order_relaxed);
    bytes_copied_.fetch_add(static_cast<std::uint64_t>(size), std::memory_order_relaxed);
  }
  // A copy that fails after reporting 6 bytes takes those 6 back. After a success, a reader may
  // briefly see the bytes in both counters, since they are added above before they leave here.
  in_progress_.fetch_sub(reported, std::memory_order_relaxed);
  return error;
}

}  // namespace replivo::cli
