// Records the facts of a core's run, in the order they are told, as lines
// and as records:
//
//   start
//   unread CODE FOLDER
//   file INDEX RELATIVE                      (FileStarted)
//   bytes INDEX COPIED/TOTAL                 (FileProgress)
//   new|update|not-newer RELATIVE copied SIZE | failed CODE SIZE | left SIZE
//                                            (FileFinished; " ends" after a failure
//                                             of the destination as a whole)
//   not-tried COUNT CODE                     (FilesNotTried)
//   flush                                    (FlushStarted)
//   flushed CODE                             (FlushFinished)
//   end FINISHED finished, FAILED failed, UNREAD unread, COPIED copied (BYTES bytes)
//
// and how many facts were told off the thread that made the log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/update_facts.h"

namespace replivo::test {

class FactLog : public UpdateFacts {
 public:
  // A FileFact with its strings kept.
  struct File {
    std::size_t index = 0;
    std::string source, destination, relative, prepared;
    std::int64_t bytes_total = -1, bytes_copied = 0;
    Decision decision = Decision::kNew;
    std::int64_t size = -1;
    bool copied = false;
    int error = 0;
    bool destination_wide = false;
  };

  std::vector<std::string> lines;
  std::vector<File> started, finished;
  std::optional<PassTotals> totals;
  int off_thread = 0;

  // Only the lines that begin with `kind` + " " (or equal `kind`).
  std::vector<std::string> Lines(const std::string& kind) const;

  void RunStarted() override;
  void FolderUnread(const std::string& folder, int code) override;
  void FileStarted(const FileFact& file) override;
  void FileProgress(const FileFact& file) override;
  void FileFinished(const FileFact& file) override;
  void FilesNotTried(std::uint64_t count, int error) override;
  void FlushStarted() override;
  void FlushFinished(int error) override;
  void RunFinished(const PassTotals& totals) override;

 private:
  void Add(std::string line);

  const std::thread::id thread_ = std::this_thread::get_id();
};

}  // namespace replivo::test
