/*
 * Keeps one process-wide pointer to the host in force; while it is null, callers share one
 * headless object.
 */
#include "platform/host/host.h"

#include <atomic>

namespace replivo::host {
namespace {

class HeadlessHost final : public Host {
 public:
  bool ApplicationExists() override { return false; }
  void ProcessPendingMessages() override {}
  std::unique_ptr<TextMeasurer> CreateMeasurer() override { return nullptr; }
};

HeadlessHost& Headless() {
  static HeadlessHost host;
  return host;
}

std::atomic<Host*> installed{nullptr};

}  // namespace

Host& Current() {
  Host* host = installed.load(std::memory_order_acquire);
  return host ? *host : Headless();
}

// Pairs with the acquire load in Current, so a thread that sees the pointer also sees the host
// built. The caller keeps ownership.
void Install(Host* host) { installed.store(host, std::memory_order_release); }

}  // namespace replivo::host
