#include "platform/ui/image.h"

#include <QDir>
#include <QPixmap>
#include <QString>

#include "platform/ui/qt/image_data.h"
#include "platform/ui/qt/magnifier_image.h"
#include "platform/ui/qt/text_conversion.h"

namespace replivo::ui {

Image Image::Magnifier() {
  return Image(std::make_shared<const Data>(Data{QIcon(qt::MagnifierImage())}));
}

// A group is the resource folder ":/<name>" (app/resources/replivo.qrc),
// one image per size.
Image Image::FromResources(std::string_view name) {
  const QDir folder(QStringLiteral(":/") + qt::ToQt(name));
  QIcon icon;
  // Largest first, as the group lists its images.
  for (const QString& file : folder.entryList(QDir::Files, QDir::Name | QDir::Reversed)) {
    icon.addPixmap(QPixmap(folder.filePath(file)));
  }
  if (icon.isNull()) return Image();
  return Image(std::make_shared<const Data>(Data{icon}));
}

}  // namespace replivo::ui
