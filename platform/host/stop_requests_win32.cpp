// The console's control events come to a handler on a thread that the
// system starts for each one. The handler stays installed after the
// StopRequests is gone: Ctrl-C then still does not kill the process while
// it is finishing, and a close waits for nothing.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "platform/host/stop_requests.h"

namespace replivo::host {
namespace {

std::mutex run_mutex;
std::condition_variable run_ended;
std::function<void(int)>* on_stop = nullptr;  // while a StopRequests lives
bool finished = false;                        // once it has gone

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  std::unique_lock lock(run_mutex);
  if (on_stop != nullptr) (*on_stop)(signal);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  run_ended.wait_for(lock, std::chrono::seconds(4), [] { return finished; });
  return TRUE;
}

}  // namespace

void PrepareStopRequests() {}

struct StopRequests::Watcher {
  std::function<void(int)> on_stop;
};

StopRequests::StopRequests(std::function<void(int)> callback)
    : watcher_(std::make_unique<Watcher>(Watcher{std::move(callback)})) {
  {
    std::lock_guard lock(run_mutex);
    on_stop = &watcher_->on_stop;
    finished = false;
  }
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopRequests::~StopRequests() {
  {
    std::lock_guard lock(run_mutex);
    on_stop = nullptr;
    finished = true;
  }
  run_ended.notify_all();
}

}  // namespace replivo::host
