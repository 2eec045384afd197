/*
 * Measures path bytes by decoding them to Qt text and summing advances in a font rebuilt from its
 * description.
 */
#include "platform/ui/font_text_measurer.h"

#include <string>

#include "platform/ui/text_conversion.h"

namespace replivo::ui {
namespace {

QFont FontFrom(const QString& description) {
  QFont font;
  font.fromString(description);
  return font;
}

}  // namespace

// metrics_ reads font_, which must stay declared first.
FontTextMeasurer::FontTextMeasurer(const QString& font_description)
    : font_(FontFrom(font_description)), metrics_(font_) {}

int FontTextMeasurer::Width(std::string_view text) {
  return metrics_.horizontalAdvance(PathToQt(std::string(text)));
}

}  // namespace replivo::ui
