// The part of a fault-injecting call table that does not depend on the
// platform: for each kind of call, how many were made and which of them fail
// with which error. Not locked: the table that holds it guards it with its
// own mutex, together with its other state.
#pragma once

#include <array>
#include <cstddef>

namespace replivo::fs {

template <class Call, class Error, std::size_t kCalls>
class FaultSchedule {
 public:
  // Calls of `call` fail with `error`: the next `skip` still go through, then
  // `times` of them fail (-1: every one that follows). Replaces an earlier
  // Fail of the same call.
  void Fail(Call call, Error error, int skip, int times) { faults_[Index(call)] = Fault{error, skip, times}; }

  // Counts one call of `call`; the error to fail it with, or 0 to let it
  // through.
  Error Take(Call call) {
    ++counts_[Index(call)];
    Fault& fault = faults_[Index(call)];
    if (fault.error == 0) return 0;
    if (fault.skip > 0) {
      --fault.skip;
      return 0;
    }
    if (fault.times == 0) return 0;
    if (fault.times > 0) --fault.times;
    return fault.error;
  }

  int Count(Call call) const { return counts_[Index(call)]; }

  void Reset() {
    faults_.fill(Fault{});
    counts_.fill(0);
  }

 private:
  struct Fault {
    Error error = 0;
    int skip = 0;
    int times = -1;
  };
  static std::size_t Index(Call call) { return static_cast<std::size_t>(call); }

  std::array<Fault, kCalls> faults_{};
  std::array<int, kCalls> counts_{};
};

}  // namespace replivo::fs
