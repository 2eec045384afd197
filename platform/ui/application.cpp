#include "platform/ui/application.h"

#include <QApplication>
#include <QByteArray>

#include "platform/host/host.h"
#include "platform/ui/qt_host.h"

namespace replivo::ui {
namespace {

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
      host_(std::make_unique<QtHost>()) {
  QApplication::setQuitOnLastWindowClosed(false);
  host::Install(host_.get());
}

Application::~Application() {
  host::Install(nullptr);
  host_.reset();
  app_.reset();
}

int Application::Run() { return QApplication::exec(); }

void Application::Quit() { QCoreApplication::quit(); }

}  // namespace replivo::ui
