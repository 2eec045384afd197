// A listing that hands out the entries of another and then, instead of its
// end, fails with a code: a folder whose listing breaks off part way.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/fs/file_system.h"

namespace replivo::test {

class CutShortSearch final : public fs::DirectorySearch {
 public:
  // `closed` runs when the listing is closed.
  CutShortSearch(std::unique_ptr<fs::DirectorySearch> inner, int code, std::function<void()> closed = {})
      : inner_(std::move(inner)), code_(code), closed_(std::move(closed)) {}
  ~CutShortSearch() override {
    if (closed_) closed_();
  }
  bool Next(fs::DirEntry& entry) override {
    if (inner_->Next(entry)) return true;
    ended_ = true;
    return false;
  }
  fs::FolderId Id() const override { return inner_->Id(); }
  int Error() const override { return ended_ ? code_ : 0; }

 private:
  std::unique_ptr<fs::DirectorySearch> inner_;
  int code_;
  std::function<void()> closed_;
  bool ended_ = false;
};

}  // namespace replivo::test
