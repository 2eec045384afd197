// The application object of the window program and its message loop.
//
// One per process, created and destroyed on the main thread, which becomes
// the window thread. While it exists the engine's host (platform/host) is
// the backend's: the application exists, pending messages can be processed,
// and text can be measured in the application's default font from any
// thread (each thread its own measurer).
//
// Geometry is in fixed pixels: a control set to 300 pixels is 300 pixels
// wide at every dpi, while the fonts follow the screen's dpi through their
// pixel height (font.h).
//
// The toolkit's own texts (the folder dialog's buttons and messages, the
// standard buttons of message boxes) are in Russian, whatever the system's
// language, so that they match the window's Russian texts, where the backend
// can have them: the Qt backend loads the system's Qt translations (Debian:
// qt6-translations-l10n); without them Qt's texts stay English and nothing
// else changes.
//
// The loop does not end when the last window closes (a message box or a
// folder dialog closing must never end it); it ends through Quit, which the
// main window's accepted close calls.
#pragma once

#include <memory>

namespace replivo::ui {

class Image;

class Application {
 public:
  // `argc` must outlive the object. The backend may remove the options it
  // knows from `argv`.
  Application(int& argc, char** argv);
  ~Application();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the message loop of the application that exists until Quit;
  // returns the loop's exit code.
  static int Run();
  // Ends the running loop with exit code 0, without asking any window
  // whether it may close; does nothing when no loop runs.
  static void Quit();

  // The program's icon, for windows that have none of their own.
  static void SetIcon(const Image& icon);

  // Whether the toolkit's Russian translations were found and installed.
  bool ToolkitTranslationsLoaded() const;

 private:
  struct State;  // the backend's
  std::unique_ptr<State> state_;
};

}  // namespace replivo::ui
