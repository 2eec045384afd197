// main() of the window tests: one Application (and so one QApplication and
// the Qt host) for the whole run, then every test on the window thread.
#include <gtest/gtest.h>

#include <QByteArray>

#include "platform/ui/application.h"

int main(int argc, char** argv) {
  // CTest sets this; a run by hand or the test listing of the build needs it
  // just as much, since CI has no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  testing::InitGoogleTest(&argc, argv);
  replivo::ui::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
