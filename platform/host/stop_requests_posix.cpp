#include "platform/host/stop_requests.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace replivo::host {
namespace {

// Sent by the destructor to the watcher thread alone (pthread_kill), to end
// its wait. Kept blocked like the stop signals, so that one sent to the
// process from outside is taken by the watcher and passed over.
constexpr int kWakeUp = SIGUSR2;

// What PrepareStopRequests blocked: the set the watcher waits for. Written
// once before any thread exists.
sigset_t watched_signals;

bool Ignored(int signal) {
  struct sigaction action {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

void PrepareStopRequests() {
  sigemptyset(&watched_signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (!Ignored(signal)) sigaddset(&watched_signals, signal);
  }
  sigaddset(&watched_signals, kWakeUp);
  pthread_sigmask(SIG_BLOCK, &watched_signals, nullptr);
}

struct StopRequests::Watcher {
  explicit Watcher(std::function<void(int)> on_stop)
      : watched(watched_signals), on_stop(std::move(on_stop)), thread([this] { Watch(); }) {}

  ~Watcher() {
    ending.store(true);
    pthread_kill(thread.native_handle(), kWakeUp);
    thread.join();
  }

  void Watch() {
    for (;;) {
      int signal = 0;
      if (sigwait(&watched, &signal) != 0) continue;
      if (signal == kWakeUp) {
        if (ending.load()) break;
        continue;  // sent from outside the process
      }
      on_stop(signal);
    }
  }

  const sigset_t watched;
  const std::function<void(int)> on_stop;
  std::atomic<bool> ending{false};
  std::thread thread;
};

StopRequests::StopRequests(std::function<void(int)> on_stop)
    : watcher_(std::make_unique<Watcher>(std::move(on_stop))) {}

StopRequests::~StopRequests() = default;

}  // namespace replivo::host
