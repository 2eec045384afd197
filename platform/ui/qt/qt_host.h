// The host the engine sees while the window program runs (platform/host).
//
// - ApplicationExists: true while the host is installed, which the
//   Application object does for its whole life.
// - ProcessPendingMessages: on the window thread, runs the window's pending
//   events (so a copy made on the window thread keeps the window alive); on
//   another thread, that thread's own pending events when it has an event
//   loop, and nothing at all on a plain worker thread, which is what the
//   update pass runs on: its changes to the controls are already on their way
//   to the window thread (platform/ui/control_channel.h).
// - CreateMeasurer: widths in the application's default font as it was when
//   the host was created, or in the font MeasureIn gave it since, from the
//   characters' advances without kerning or ligatures; usable on any thread
//   (font_text_measurer.h). All measurers of one font share one table of
//   advances, with printable ASCII measured when the font is set, so a
//   measurer made on a new thread sums most paths without loading a font
//   engine there.
//
// Create on the window thread, after the QApplication.
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include <QString>

#include "platform/host/host.h"
#include "platform/ui/qt/font_text_measurer.h"

namespace replivo::ui::qt {

class QtHost final : public host::Host {
 public:
  QtHost();

  bool ApplicationExists() override { return true; }
  void ProcessPendingMessages() override;
  std::unique_ptr<host::TextMeasurer> CreateMeasurer() override;

  // Measurers made from now on measure in the font of `font_description`
  // (QFont::toString); those made before keep theirs. Window thread.
  void MeasureIn(const QString& font_description);

 private:
  const std::thread::id window_thread_;
  std::mutex mutex_;  // guards the two below: CreateMeasurer runs on any thread
  QString font_description_;
  std::shared_ptr<FontTextMeasurer::AdvanceTable> advances_;
};

}  // namespace replivo::ui::qt
