// A host whose answers a test chooses: whether an application exists, a
// measurer that counts a fixed number of pixels per character, and counts
// of what the engine asked of it.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/host/host.h"

namespace replivo::test {

class FakeHost final : public host::Host {
 public:
  bool application = false;
  int pixels_per_character = 0;  // 0: no measuring context
  std::atomic<int> processed{0};
  std::atomic<int> measurers_created{0};
  // Measurers destroyed on another thread than the one that created them
  // (a measuring context belongs to its thread).
  std::atomic<int> measurers_moved{0};

  bool ApplicationExists() override { return application; }
  void ProcessPendingMessages() override { ++processed; }
  std::unique_ptr<host::TextMeasurer> CreateMeasurer() override {
    ++measurers_created;
    if (pixels_per_character == 0) return nullptr;
    return std::make_unique<Measurer>(pixels_per_character, measurers_moved);
  }

 private:
  class Measurer final : public host::TextMeasurer {
   public:
    Measurer(int pixels, std::atomic<int>& moved) : pixels_(pixels), moved_(moved) {}
    ~Measurer() override {
      if (std::this_thread::get_id() != thread_) ++moved_;
    }
    int Width(std::string_view text) override {
      if (std::this_thread::get_id() != thread_) ++moved_;
      return static_cast<int>(text.size()) * pixels_;
    }

   private:
    int pixels_;
    std::atomic<int>& moved_;
    const std::thread::id thread_ = std::this_thread::get_id();
  };
};

}  // namespace replivo::test
