// Records every output of an update element, in firing order, as readable
// lines: integers as `onEnd 0`, strings as `onError "text"`. Safe to fire
// into from several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "element/replivo_element.h"
#include "platform/links/data.h"

namespace replivo::testing {

struct Output {
  std::string line;
  std::thread::id thread;
};

class Recorder {
 public:
  // Binds the seven outputs of `element` to this recorder.
  void Attach(THIReplivo& element) {
    element.onProgress = EventLink::To<&Sink::Take>(&sinks_[0], 0);
    element.onFileProgress = EventLink::To<&Sink::Take>(&sinks_[1], 0);
    element.onFileNames = EventLink::To<&Sink::Take>(&sinks_[2], 0);
    element.onError = EventLink::To<&Sink::Take>(&sinks_[3], 0);
    element.onStart = EventLink::To<&Sink::Take>(&sinks_[4], 0);
    element.onEnd = EventLink::To<&Sink::Take>(&sinks_[5], 0);
    element.onFlush = EventLink::To<&Sink::Take>(&sinks_[6], 0);
  }

  // Binds onOutcome too: a test of how runs end asks for it, so that the
  // others keep to the lines of the run itself.
  void AttachOutcome(THIReplivo& element) { element.onOutcome = EventLink::To<&Sink::Take>(&sinks_[7], 0); }

  // Called on the firing thread after each output has been recorded, with no
  // lock held: a test hooks in here to act at a chosen moment.
  std::function<void(const std::string& line)> on_output;

  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const auto& output : outputs_) lines.push_back(output.line);
    return lines;
  }
  std::vector<Output> Outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    outputs_.clear();
  }
  // Adds a line of the test's own (a count read in a receiver, say).
  void Note(std::string line) {
    std::lock_guard lock(mutex_);
    outputs_.push_back({std::move(line), std::this_thread::get_id()});
  }

  static std::string Format(const std::string& name, const TData& data) {
    switch (data.kind) {
      case kDataInteger:
        return name + " " + std::to_string(data.idata);
      case kDataString:
        return name + " \"" + data.sdata + "\"";
      default:
        return name + " <kind " + std::to_string(data.kind) + ">";
    }
  }

 private:
  struct Sink {
    Recorder* recorder;
    const char* name;
    void Take(TData& data, std::uint16_t) {
      std::string line = Format(name, data);
      // A fresh value of the stated kind, never a chain.
      if (data.next) line += " <chained>";
      recorder->Note(line);
      if (recorder->on_output) recorder->on_output(line);
    }
  };

  mutable std::mutex mutex_;
  std::vector<Output> outputs_;
  Sink sinks_[8] = {{this, "onProgress"}, {this, "onFileProgress"}, {this, "onFileNames"},
                    {this, "onError"},    {this, "onStart"},        {this, "onEnd"},
                    {this, "onFlush"},    {this, "onOutcome"}};
};

}  // namespace replivo::testing
