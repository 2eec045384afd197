// Test fixture: the link switch on for the test, off again afterwards, so
// every test starts from the process's initial state.
#pragma once

#include <gtest/gtest.h>

#include "platform/links/data.h"

namespace replivo::testing {

class LiveLinks : public ::testing::Test {
 protected:
  void SetUp() override { SetLinksLive(true); }
  void TearDown() override { SetLinksLive(false); }
};

}  // namespace replivo::testing
