// The common ground of the update element's tests: live links, a temporary
// folder, an element whose six outputs go to a recorder, and ways to read the
// two counts the way a linked element would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "element/replivo_element.h"
#include "element/tests/recorder.h"
#include "platform/fs/testing/temp_folder.h"
#include "platform/links/data.h"

namespace replivo::testing {

// Wide enough for every path of these tests to stand unshortened in the
// from/to text (the headless host measures in characters).
inline constexpr std::int32_t kWide = 100000;

inline std::string FromTo(const std::string& source, const std::string& dest) {
  return "onFileNames \"From - " + source + "\r\nTo - " + dest + "\"";
}

// A data provider that answers every pull with the same value.
struct Provider {
  TData answer;
  int pulls = 0;
  void Answer(TData& data, std::uint16_t) {
    ++pulls;
    data = answer;
  }
  EventLink Link() { return EventLink::To<&Provider::Answer>(this, 0); }
};

class ElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    was_live_ = LinksLive();
    SetLinksLive(true);
    out.Attach(element);
    element.NameWidth = kWide;
  }
  void TearDown() override { SetLinksLive(was_live_); }

  void Start() {
    TData nothing;
    element.doStart(nothing, 0);
  }
  void Stop() {
    TData nothing;
    element.doStop(nothing, 1);
  }
  // The counts as a linked reader pulls them.
  TData PulledSourceCount() { return Pull(EventLink::To<&THIReplivo::SourceCount>(&element, 0)); }
  TData PulledDestCount() { return Pull(EventLink::To<&THIReplivo::DestCount>(&element, 1)); }

  fs::test::TempFolder tree{"replivo-element"};
  Recorder out;
  THIReplivo element;

 private:
  bool was_live_ = false;
};

}  // namespace replivo::testing
