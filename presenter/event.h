// A bindable engine event: one handler, tested for assignment right before
// every firing, so an unassigned event costs one test and nothing else.
//
// Binding and clearing are done by the owner while no firing can happen
// (before Run, after the pass has returned); firing may then come from any
// thread that runs an engine operation.
#pragma once

#include <functional>
#include <utility>

namespace replivo {

template <class... Args>
class Event {
 public:
  void Bind(std::function<void(Args...)> handler) { handler_ = std::move(handler); }
  void Clear() { handler_ = nullptr; }
  bool Assigned() const { return static_cast<bool>(handler_); }

  void Fire(Args... args) const {
    if (handler_) handler_(std::forward<Args>(args)...);
  }

 private:
  std::function<void(Args...)> handler_;
};

}  // namespace replivo
