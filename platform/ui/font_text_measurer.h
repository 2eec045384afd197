// Pixel widths of texts in one font, for the engine's path shortening.
//
// Thread rule: a measurer belongs to the thread that created it and builds
// its own QFont there from a font description. Qt's font engines are cached
// per thread and its font database is locked internally, so measuring on the
// worker thread while the window thread paints is safe; only QFont objects
// must not be shared between threads, which this class never does.
#pragma once

#include <string_view>

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include "platform/host/host.h"

namespace replivo::ui {

class FontTextMeasurer final : public host::TextMeasurer {
 public:
  // `font_description` is QFont::toString() of the font to measure in.
  explicit FontTextMeasurer(const QString& font_description);

  // The advance width of `text` (path bytes, decoded as paths are).
  int Width(std::string_view text) override;

 private:
  QFont font_;
  QFontMetrics metrics_;
};

}  // namespace replivo::ui
