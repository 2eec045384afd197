#include "cli/signal_watcher.h"

#include <pthread.h>

namespace replivo::cli {
namespace {

// Sent by the destructor to the watcher thread alone (pthread_kill), to end
// its wait. Kept blocked like the stop signals, so that one sent to the
// process from outside is taken by the watcher and passed over.
constexpr int kWakeUp = SIGUSR2;

bool Ignored(int signal) {
  struct sigaction action {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (!Ignored(signal)) sigaddset(&set, signal);
  }
  sigaddset(&set, kWakeUp);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

SignalWatcher::SignalWatcher(const sigset_t& watched, std::function<void(int)> on_signal)
    : watched_(watched), on_signal_(std::move(on_signal)), thread_([this] { Watch(); }) {}

SignalWatcher::~SignalWatcher() {
  ending_.store(true);
  pthread_kill(thread_.native_handle(), kWakeUp);
  thread_.join();
}

void SignalWatcher::Watch() {
  for (;;) {
    int signal = 0;
    if (sigwait(&watched_, &signal) != 0) continue;
    if (signal == kWakeUp) {
      if (ending_.load()) break;
      continue;  // sent from outside the process
    }
    on_signal_(signal);
  }
}

}  // namespace replivo::cli
