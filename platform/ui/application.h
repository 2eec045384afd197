// The application object of the window program and its message loop.
//
// One per process, created and destroyed on the main thread, which becomes
// the window thread. While it exists the engine's host is the Qt host
// (qt_host.h): the application exists, pending messages can be processed and
// text can be measured in the application's default font.
//
// Geometry is in fixed pixels: Qt's scaling for high-dpi screens is switched
// off (unless the environment already decides it), so a control set to 300
// pixels is 300 pixels wide at every dpi, while the fonts follow the screen's
// dpi through their pixel height (scheme_font.h).
//
// Qt's own texts (the folder dialog's buttons and messages, the standard
// buttons of message boxes) are Qt's Russian translations, whatever the
// system's language, so that they match the window's Russian texts. They
// come from the system's Qt translations (Debian: qt6-translations-l10n);
// without them Qt's texts stay English and nothing else changes.
//
// The loop does not end when the last window closes (a message box or a
// folder dialog closing must never end it); it ends through Quit, which the
// main window's accepted close calls.
#pragma once

#include <memory>

class QApplication;
class QTranslator;

namespace replivo::ui {

class QtHost;

class Application {
 public:
  // `argc` must outlive the object, as Qt requires.
  Application(int& argc, char** argv);
  ~Application();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the message loop until Quit; returns the loop's exit code.
  int Run();
  // Ends the running loop; does nothing when no loop runs.
  static void Quit();

  // Whether Qt's Russian translations were found and installed.
  bool QtTranslationsLoaded() const { return qt_translations_loaded_; }

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QTranslator> qt_translations_;
  bool qt_translations_loaded_ = false;
  std::unique_ptr<QtHost> host_;
};

}  // namespace replivo::ui
