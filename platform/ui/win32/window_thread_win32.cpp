#include "platform/ui/window_thread.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/ui/win32/look_win32.h"
#include "platform/ui/win32/loop_win32.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui {
namespace {

// Each object owns a message-only window on the window thread. A posted
// call is queued and announced by one WM_APP message, which takes the
// oldest call from the queue; delayed calls are timers of that window.
// Destroying the object destroys the window (its messages and timers go
// with it) and the queue: no call is made after.
class Win32WindowThreadCalls final : public WindowThreadCalls, private win32::MessageTarget {
 public:
  Win32WindowThreadCalls()
      : window_(::CreateWindowExW(0, win32::PlainWindowClass(), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr)) {
    Subclass(window_);
  }

  ~Win32WindowThreadCalls() override {
    win32::RemoveLoopEndCalls(this);
    if (window_ != nullptr) ::DestroyWindow(window_);
  }

  Win32WindowThreadCalls(const Win32WindowThreadCalls&) = delete;
  Win32WindowThreadCalls& operator=(const Win32WindowThreadCalls&) = delete;

  void Post(std::function<void()> call) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(call));
    }
    ::PostMessageW(window_, WM_APP, 0, 0);
  }

  void PostAfter(std::chrono::milliseconds delay, std::function<void()> call) override {
    const UINT_PTR id = next_timer_++;
    timers_.emplace(id, std::move(call));
    const auto ms = delay.count() < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : static_cast<UINT>(delay.count());
    ::SetTimer(window_, id, ms, nullptr);
  }

  void AtLoopEnd(std::function<void()> call) override { win32::AddLoopEndCall(this, std::move(call)); }

 private:
  bool OnMessage(HWND, UINT message, WPARAM wparam, LPARAM, LRESULT& result) override {
    if (message == WM_APP) {
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return true;
        call = std::move(queue_.front());
        queue_.pop_front();
      }
      result = 0;
      call();
      return true;
    }
    if (message == WM_TIMER) {
      ::KillTimer(window_, wparam);
      const auto found = timers_.find(wparam);
      if (found == timers_.end()) return true;
      std::function<void()> call = std::move(found->second);
      timers_.erase(found);
      result = 0;
      call();
      return true;
    }
    return false;
  }

  void OnGone(HWND) override { window_ = nullptr; }

  HWND window_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;  // guarded by mutex_
  std::map<UINT_PTR, std::function<void()>> timers_;  // window thread only
  UINT_PTR next_timer_ = 1;
};

}  // namespace

std::unique_ptr<WindowThreadCalls> MakeWindowThreadCalls() { return std::make_unique<Win32WindowThreadCalls>(); }

}  // namespace replivo::ui
