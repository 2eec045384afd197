// Shared pieces of the visual kinds' tests: elements that record what their
// inputs receive or answer a data input, and a fixture with a fresh window
// and the links live.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/elements/main_form.h"
#include "platform/links/data.h"
#include "platform/links/start_actions.h"

namespace replivo::testing {

// An input that keeps a copy of every value it is fired with.
struct Recorder {
  std::vector<TData> got;
  void doEvent(TData& data, std::uint16_t) { got.push_back(data.Single()); }
  EventLink Link() { return EventLink::To<&Recorder::doEvent>(this, 0); }
};

// A data output answering with whatever `answer` gives at the time.
struct Provider {
  std::function<TData()> answer = [] { return TData(); };
  int pulls = 0;
  void Value(TData& data, std::uint16_t) {
    ++pulls;
    data = answer();
  }
  EventLink Link() { return EventLink::To<&Provider::Value>(this, 0); }
};

// A window, built hidden, with the links live as after the start step.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStartActions();
    form_ = std::make_unique<THIMainForm>();
    form_->SetBounds(0, 0, 329, 356);
    SetLinksLive(true);
  }
  void TearDown() override {
    SetLinksLive(false);
    ClearStartActions();
  }

  std::unique_ptr<THIMainForm> form_;
};

}  // namespace replivo::testing
