// A disk that holds a copy after its first progress report until the engine
// is stopped, so that a stop lands mid-copy on every machine, however fast;
// the copy then goes on and finds the cancel flag set. It holds the copy of
// one chosen source, or of every source, or none (as made).
//
// Threads: the copies call from the pass's threads; `engine` is set before
// the run, `holding` read from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "platform/fs/file_system_wrapper.h"
#include "presenter/replivo.h"

namespace replivo::test {

class HeldCopyDisk final : public fs::FileSystemWrapper {
 public:
  // Every copy is held, unless `held` names the one source that is; an
  // empty name holds none. The source as the copy is given it.
  struct Every {};
  HeldCopyDisk(fs::FileSystem& target, Every) : FileSystemWrapper(target), every_(true) {}
  HeldCopyDisk(fs::FileSystem& target, std::string held) : FileSystemWrapper(target), held_(std::move(held)) {}

  std::atomic<TReplivo*> engine{nullptr};
  // Set once a copy is held.
  std::atomic<bool> holding{false};

 protected:
  int ForwardCopy(const fs::CopyRequest& copy) override {
    if (!every_ && copy.source().path() != held_) return FileSystemWrapper::ForwardCopy(copy);
    const fs::CopyProgress& progress = copy.progress();
    bool held = false;
    const fs::CopyProgress holding_progress = [&](std::int64_t total, std::int64_t copied) {
      if (progress) progress(total, copied);
      if (held) return;
      held = true;
      holding = true;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!engine.load()->Stopped.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    return FileSystemWrapper::ForwardCopy(copy.WithProgress(holding_progress));
  }

 private:
  const bool every_ = false;
  const std::string held_;
};

}  // namespace replivo::test
