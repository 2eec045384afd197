// What a ui::Image holds in the Qt backend: a QIcon.
#pragma once

#include <QIcon>

#include "platform/ui/image.h"

namespace replivo::ui {

struct Image::Data {
  QIcon icon;
};

namespace qt {

// The image's icon; a null icon for no picture.
inline QIcon IconOf(const Image& image) { return image.IsNull() ? QIcon() : image.data()->icon; }

}  // namespace qt
}  // namespace replivo::ui
