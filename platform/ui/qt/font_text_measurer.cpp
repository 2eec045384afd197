#include "platform/ui/qt/font_text_measurer.h"

#include <cmath>
#include <string>

#include <QChar>

#include "platform/ui/qt/text_conversion.h"

namespace replivo::ui::qt {
namespace {

// Characters whose advances add up to the width of any text made of them in
// the measuring font: laid out without shaping, each is one glyph of its own
// advance. Kept to scripts laid out left to right without shaping and to
// characters that lay out as one visible or blank glyph; no controls (U+009C
// even ends a measurement), no soft hyphen, no no-break space, no marks.
bool Summable(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return true;
  const bool latin = c >= 0xA1 && c <= 0x24F && c != 0xAD;
  const bool greek_or_cyrillic = c >= 0x370 && c <= 0x52F;
  if (!latin && !greek_or_cyrillic) return false;
  const QChar ch(c);
  return ch.isPrint() && !ch.isMark() && ch.category() != QChar::Other_Format;
}

}  // namespace

QFont FontTextMeasurer::MeasuringFont(const QString& font_description) {
  QFont font;
  font.fromString(font_description);
  font.setKerning(false);
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  return font;
}

struct FontTextMeasurer::Font {
  explicit Font(const QString& description)
      : font(MeasuringFont(description)), metrics(font), fractional_metrics(font) {}
  QFont font;
  QFontMetrics metrics;
  QFontMetricsF fractional_metrics;
};

FontTextMeasurer::FontTextMeasurer(const QString& font_description, std::shared_ptr<AdvanceTable> advances)
    : font_description_(font_description),
      advances_(advances ? std::move(advances) : std::make_shared<AdvanceTable>()) {}

FontTextMeasurer::~FontTextMeasurer() = default;

std::shared_ptr<FontTextMeasurer::AdvanceTable> FontTextMeasurer::MeasuredTable(const QString& font_description) {
  auto table = std::make_shared<AdvanceTable>();
  FontTextMeasurer measurer(font_description, table);
  for (char32_t c = 0x20; c <= 0x7E; ++c) measurer.Advance(c);
  return table;
}

FontTextMeasurer::Font& FontTextMeasurer::TheFont() {
  if (!font_) font_ = std::make_unique<Font>(font_description_);
  return *font_;
}

int FontTextMeasurer::Width(std::string_view text) {
  if (const std::optional<int> summed = SummedWidth(text)) return *summed;
  return TheFont().metrics.horizontalAdvance(PathToQt(std::string(text)));
}

std::optional<int> FontTextMeasurer::SummedWidth(std::string_view text) {
  const std::optional<std::int64_t> units = Units(text);
  if (!units) return std::nullopt;
  return RoundUnits(*units);
}

int FontTextMeasurer::RoundUnits(std::int64_t units) const {
  // Rounded as a whole text's advance is: to the nearest pixel, halves up.
  return static_cast<int>((units + 32) / 64);
}

std::optional<std::int64_t> FontTextMeasurer::Units(std::string_view text) {
  std::int64_t sum = 0;  // 1/64 pixel
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p != end) {
    char32_t c = *p;
    if (c < 0x80) {
      // The common case, kept free of calls once the character is known.
      std::int32_t advance = advances_->Get(c);
      if (advance < 0) advance = Advance(c);
      if (advance < 0) return std::nullopt;
      sum += advance;
      ++p;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else {
      return std::nullopt;  // three- and four-byte sequences, malformed bytes
    }
    const std::int32_t advance = Advance(c);
    if (advance < 0) return std::nullopt;
    sum += advance;
  }
  return sum;
}

std::int32_t FontTextMeasurer::Advance(char32_t code_point) {
  const std::int32_t known = advances_->Get(code_point);
  if (known != kNotMeasured) return known;
  std::int32_t entry = kNotSummable;
  if (Summable(code_point)) {
    // Measured as a one-character text, the way it is laid out inside one.
    const qreal advance = TheFont().fractional_metrics.horizontalAdvance(QString(QChar(code_point))) * 64;
    const double units = std::round(advance);
    // Qt's layout unit is 1/64 pixel; anything else is not safe to add up.
    if (units >= 0 && std::abs(advance - units) < 1e-6) entry = static_cast<std::int32_t>(units);
  }
  // Another thread may store the same entry meanwhile: the font is the same.
  advances_->Set(code_point, entry);
  return entry;
}

}  // namespace replivo::ui::qt
