// A main window's scheme in a test on the Qt window (scheme_test.h), and the
// wait for what arrives later through the window thread.
#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/tests/scheme_test.h"
#include "platform/ui/qt/testing/wait_for.h"
#include "platform/ui/qt/tests/kind_widgets.h"

namespace replivo::testing {

// Processes the window thread's events until `done` holds or `timeout`
// passes; returns whether it holds.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return ui::qt::testing::WaitFor(done, timeout);
}

}  // namespace replivo::testing
