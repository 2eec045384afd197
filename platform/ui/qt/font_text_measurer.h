// Pixel widths of texts in one font, for the engine's path shortening.
//
// The font measured in is the given font with kerning off and without
// shaping where the script does not need it (QFont::PreferNoShaping), so no
// kerning pairs and no ligatures: a text's width is the sum of its
// characters' advances, rounded once, as a plain device-context measurement
// gives it. The width is independent of any window that shows the text.
//
// Speed: the path shortening measures both paths of every file (each piece
// once, summed through Units), so whole-text layout would dominate a pass
// over many small files. For
// texts made only of characters whose advances simply add up (printable
// Latin, Greek and Cyrillic letters, digits, punctuation and spaces; no
// combining marks, no controls, nothing beyond U+07FF) the width is summed
// from a table of advances in 1/64 pixel, the unit Qt lays text out in, each
// character measured the first time it is met. Every other text, and any
// byte sequence that is not well-formed UTF-8, is measured whole through
// QFontMetrics::horizontalAdvance in the same font; both ways give the same
// width for the same text.
//
// Thread rule: a measurer belongs to the thread that uses it (host.h) and
// builds its own QFont there from a font description, when it first needs
// one. The advance table may be shared by measurers of one font description
// on any threads (AdvanceTable): its entries are atomic, and an advance is
// the same whichever thread measured it, so a measurer on a new thread
// finds the characters the others met already measured and sums them
// without building a font at all (building one on a thread loads Qt's font
// engine for that thread: about a millisecond, taken one thread at a time).
// Qt's font engines are cached per thread and its font database is locked
// internally, so measuring on a worker thread while the window thread
// paints is safe; only QFont objects must not be shared between threads,
// which this class never does.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>

#include "platform/host/host.h"

namespace replivo::ui::qt {

class FontTextMeasurer final : public host::TextMeasurer {
 public:
  // The advances of the characters met so far, in one font description.
  class AdvanceTable;

  // `font_description` is QFont::toString() of the font to measure in;
  // `advances` a table of that description shared with other measurers,
  // or null for one of its own.
  explicit FontTextMeasurer(const QString& font_description, std::shared_ptr<AdvanceTable> advances = nullptr);
  ~FontTextMeasurer() override;

  // A table for measurers of `font_description`, with the printable ASCII
  // characters measured (on the calling thread) already.
  static std::shared_ptr<AdvanceTable> MeasuredTable(const QString& font_description);

  // The font a measurer built from `font_description` measures in.
  static QFont MeasuringFont(const QString& font_description);

  // The advance width of `text` (path bytes, decoded as paths are).
  int Width(std::string_view text) override;

  // The width of `text` summed from the advance table, or nothing when the
  // text holds a character (or a byte sequence) that takes the whole-text
  // measurement. When given, it equals that measurement.
  std::optional<int> SummedWidth(std::string_view text);

  // The summed advance of `text` in 1/64 pixel, when SummedWidth gives one.
  std::optional<std::int64_t> Units(std::string_view text) override;
  int RoundUnits(std::int64_t units) const override;

 private:
  // Table entries: an advance in 1/64 pixel, or one of these.
  static constexpr std::int32_t kNotMeasured = -1;
  static constexpr std::int32_t kNotSummable = -2;
  // Code points covered by the table: one- and two-byte UTF-8.
  static constexpr char32_t kTableEnd = 0x800;

  std::int32_t Advance(char32_t code_point);
  // The font and its metrics, built on first use.
  struct Font;
  Font& TheFont();

  const QString font_description_;
  const std::shared_ptr<AdvanceTable> advances_;
  std::unique_ptr<Font> font_;
};

class FontTextMeasurer::AdvanceTable {
 public:
  AdvanceTable() {
    for (std::atomic<std::int32_t>& entry : entries_) entry.store(kNotMeasured, std::memory_order_relaxed);
  }
  std::int32_t Get(char32_t code_point) const { return entries_[code_point].load(std::memory_order_relaxed); }
  void Set(char32_t code_point, std::int32_t entry) { entries_[code_point].store(entry, std::memory_order_relaxed); }

 private:
  std::array<std::atomic<std::int32_t>, kTableEnd> entries_;
};

}  // namespace replivo::ui::qt
