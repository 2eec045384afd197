/*
 * Checks the order in which start actions run, including one added during the run, and that
 * running or clearing leaves the list empty.
 */
#include "platform/links/start_actions.h"

#include <gtest/gtest.h>

#include <string>

namespace replivo {
namespace {

class StartActions : public ::testing::Test {
 protected:
  // The list is process-wide, so actions left over from one test would otherwise run in the next.
  void TearDown() override { ClearStartActions(); }
};

TEST_F(StartActions, RunOnceInOrderOfAddingThenEmptied) {
  std::string order;
  AddStartAction([&] { order += 'a'; });
  AddStartAction([&] {
    order += 'b';
    AddStartAction([&] { order += 'd'; });  // added while running: runs after the others
  });
  AddStartAction([&] { order += 'c'; });

  RunStartActions();
  EXPECT_EQ(order, "abcd");

  RunStartActions();
  EXPECT_EQ(order, "abcd") << "the list was emptied";
}

TEST_F(StartActions, ClearDropsActionsWithoutRunningThem) {
  bool ran = false;
  AddStartAction([&] { ran = true; });
  ClearStartActions();
  RunStartActions();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace replivo
