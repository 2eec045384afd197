#include "platform/links/start_actions.h"

#include <deque>
#include <mutex>
#include <utility>

namespace replivo {
namespace {

// The list is meant for the window thread alone; the lock only keeps a
// misplaced call from another thread from corrupting it. It is never held
// while an action runs, so an action may add further actions.
std::mutex list_mutex;

std::deque<std::function<void()>>& List() {
  static std::deque<std::function<void()>> list;
  return list;
}

}  // namespace

void AddStartAction(std::function<void()> action) {
  if (!action) return;
  std::lock_guard<std::mutex> lock(list_mutex);
  List().push_back(std::move(action));
}

void RunStartActions() {
  for (;;) {
    std::function<void()> action;
    {
      std::lock_guard<std::mutex> lock(list_mutex);
      if (List().empty()) return;
      action = std::move(List().front());
      List().pop_front();
    }
    action();
  }
}

void ClearStartActions() {
  std::lock_guard<std::mutex> lock(list_mutex);
  List().clear();
}

}  // namespace replivo
