/*
 * Brings up Qt for the window program in a fixed order: scaling setting, QApplication, Russian
 * texts, then the host backend. The destructor undoes this in reverse.
 */
#include "platform/ui/application.h"

#include <QApplication>
#include <QByteArray>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/host/host.h"
#include "platform/ui/qt_host.h"

namespace replivo::ui {
namespace {

// Called within app_'s initialiser, so the variable is set before QApplication's constructor runs.
// A non-empty value from the environment wins.
int& ArgcWithFixedPixels(int& argc) {
  // Must be decided before the QGuiApplication exists.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArray("0"));
  }
  return argc;
}

}  // namespace

Application::Application(int& argc, char** argv)
    : app_(std::make_unique<QApplication>(ArgcWithFixedPixels(argc), argv)),
      qt_translations_(std::make_unique<QTranslator>()),
      host_(std::make_unique<QtHost>()) {
  QApplication::setQuitOnLastWindowClosed(false);
  // "qtbase" holds the widgets' texts, the file dialog's among them.
  qt_translations_loaded_ =
      qt_translations_->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                             QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(qt_translations_.get());
  // Last, when the application the host relies on exists.
  host::Install(host_.get());
}

// The host is uninstalled before it is freed, so no dangling pointer stays installed; the
// translator goes while the application still exists.
Application::~Application() {
  host::Install(nullptr);
  host_.reset();
  QCoreApplication::removeTranslator(qt_translations_.get());
  qt_translations_.reset();
  app_.reset();
}

int Application::Run() { return QApplication::exec(); }

void Application::Quit() { QCoreApplication::quit(); }

}  // namespace replivo::ui
