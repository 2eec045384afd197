// replivo-screenshot FILE.png: the main window in the middle of a run,
// drawn offscreen by the Qt backend and saved as a PNG, for the README. The
// scheme is the program's own; only the values shown are set by hand,
// through the same inputs a run drives. Nothing is read or written but FILE.
//
//   QT_QPA_PLATFORM=offscreen replivo-screenshot docs/screenshot.png
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include "app/entry.h"
#include "app/main_form_scheme.h"
#include "platform/links/variables.h"
#include "platform/profile/system_folders.h"
#include "platform/ui/application.h"
#include "platform/ui/control_channel.h"
#include "platform/ui/qt/native_controls.h"

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

template <class Element>
void Fire(Element& element, void (Element::*input)(replivo::TData&, std::uint16_t), replivo::TData value) {
  (element.*input)(value, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: replivo-screenshot FILE.png\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  replivo::ui::Application app(argc, argv);
  // A settings file of its own, so that no real one is read or written.
  QTemporaryDir program_folder;
  replivo::profile::OverrideProgramFolder(program_folder.path().toStdString());

  using replivo::TData;
  auto scheme = std::make_unique<replivo::TClassMainForm_5A05D00>();
  replivo::StartMainForm();
  replivo::variables::Set("sourse", TData::String("/home/anna/Photos"));
  replivo::variables::Set("dest", TData::String("/media/anna/USB/Photos"));
  replivo::TClassMainForm_5A05D00& s = *scheme;
  Fire(*s.SourceEdit, &replivo::THIEditEx::doText, TData());
  Fire(*s.DestEdit, &replivo::THIEditEx::doText, TData());
  Fire(*s.TotalProgress, &replivo::THIProgressBar::doPosition, TData::Integer(42));
  Fire(*s.FileProgress, &replivo::THIProgressBar::doPosition, TData::Integer(75));
  Fire(*s.FileNamesLabel, &replivo::THILabel::doText,
       TData::String("From - /.../Photos/2024/Summer/IMG_2041.jpg\r\n"
                     "To - /.../Photos/2024/Summer/IMG_2041.jpg"));
  Fire(*s.ErrorMemo, &replivo::THIMemo::doAdd,
       TData::String("Error code number: 13  /home/anna/Photos/locked.jpg"));
  Fire(*s.StatusLine, &replivo::THIStatusBar::doText,
       TData::String("Источник 1284 файла Приёмник 731 файл"));
  Settle();
  while (replivo::ui::ControlChannel::ChangesWaiting()) Settle();

  const QImage image = replivo::ui::qt::WindowOf(*s.MainForm->Window())->grab().toImage();
  const bool saved = image.save(out, "PNG");
  scheme.reset();
  if (!saved) {
    std::fprintf(stderr, "replivo-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
