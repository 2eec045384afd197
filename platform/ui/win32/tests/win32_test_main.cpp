// main() of the Win32 window tests: one Application for the whole run, then
// every test on the window thread. They need a display (under wine, an X
// server: scripts/test starts one).
#include <gtest/gtest.h>

#include "platform/ui/application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  replivo::ui::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
