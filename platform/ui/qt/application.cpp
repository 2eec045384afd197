#include "platform/ui/application.h"

#include <QApplication>
#include <QByteArray>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/host/host.h"
#include "platform/ui/qt/image_data.h"
#include "platform/ui/qt/qt_host.h"

namespace replivo::ui {
namespace {

int& ArgcWithFixedPixels(int& argc) {
  // Qt's scaling for high-dpi screens is switched off (unless the
  // environment already decides it), so geometry stays in fixed pixels.
  // Must be decided before the QGuiApplication exists.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArray("0"));
  }
  return argc;
}

}  // namespace

struct Application::State {
  std::unique_ptr<QApplication> app;
  std::unique_ptr<QTranslator> qt_translations;
  bool qt_translations_loaded = false;
  std::unique_ptr<qt::QtHost> host;
};

Application::Application(int& argc, char** argv) : state_(std::make_unique<State>()) {
  state_->app = std::make_unique<QApplication>(ArgcWithFixedPixels(argc), argv);
  state_->qt_translations = std::make_unique<QTranslator>();
  state_->host = std::make_unique<qt::QtHost>();
  QApplication::setQuitOnLastWindowClosed(false);
  // "qtbase" holds the widgets' texts, the file dialog's among them.
  state_->qt_translations_loaded =
      state_->qt_translations->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                                    QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(state_->qt_translations.get());
  host::Install(state_->host.get());
}

Application::~Application() {
  host::Install(nullptr);
  state_->host.reset();
  QCoreApplication::removeTranslator(state_->qt_translations.get());
  state_->qt_translations.reset();
  state_->app.reset();
}

bool Application::ToolkitTranslationsLoaded() const { return state_->qt_translations_loaded; }

int Application::Run() { return QApplication::exec(); }

// exit, not quit: quit() first asks every window whether it may close, and
// the main window's accepted close is what calls this.
void Application::Quit() { QCoreApplication::exit(0); }

void Application::SetIcon(const Image& icon) { QApplication::setWindowIcon(qt::IconOf(icon)); }

}  // namespace replivo::ui
