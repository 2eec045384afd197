#include "element/run_outcome.h"

#include <algorithm>

namespace replivo {
namespace {

// A no-break space (UTF-8): a grouped number never wraps in the label.
constexpr const char* kGroupSpace = "\xC2\xA0";

std::string Number(std::int64_t value) {
  std::string digits = std::to_string(std::max<std::int64_t>(value, 0));
  // Russian groups only numbers of five digits and more: 1234, 12 345.
  if (digits.size() < 5) return digits;
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += kGroupSpace;
    grouped += digits[i];
  }
  return grouped;
}

// The noun's form after `count`: one (1, 21), few (2-4, 22-24), many (0,
// 5-20, 11-14, 25-30, ...).
const char* Plural(std::int64_t count, const char* one, const char* few, const char* many) {
  const std::int64_t tens = count % 100;
  const std::int64_t units = count % 10;
  if (tens >= 11 && tens <= 14) return many;
  if (units == 1) return one;
  if (units >= 2 && units <= 4) return few;
  return many;
}

std::string ErrorsText(std::int64_t errors) {
  if (errors <= 0) return "без ошибок";
  return Number(errors) + " " + Plural(errors, "ошибка", "ошибки", "ошибок");
}

const char* EndText(RunOutcome::Kind kind) {
  switch (kind) {
    case RunOutcome::Kind::kStopped:
      return "Остановлено";
    case RunOutcome::Kind::kEndedEarly:
      return "Завершено досрочно";
    case RunOutcome::Kind::kDone:
      break;
  }
  return "Готово";
}

}  // namespace

std::string FileCountText(std::int64_t count) {
  count = std::max<std::int64_t>(count, 0);
  return Number(count) + " " + Plural(count, "файл", "файла", "файлов");
}

std::string ByteSizeText(std::int64_t bytes) {
  static const char* const kUnits[] = {"Б", "КБ", "МБ", "ГБ", "ТБ"};
  constexpr int kLast = 4;
  const std::uint64_t value = static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0));
  int unit = 0;
  while (unit < kLast && value >= (std::uint64_t{1} << (10 * (unit + 1)))) ++unit;
  if (unit == 0) return std::to_string(value) + " " + kUnits[0];
  for (;; ++unit) {
    const std::uint64_t size = std::uint64_t{1} << (10 * unit);
    const std::uint64_t whole = value / size;
    const std::uint64_t rest = value % size;
    // Rounded to tenths without overflow: rest * 10 stays below 2^44.
    const std::uint64_t tenths = whole * 10 + (rest * 10 + size / 2) / size;
    if (tenths < 1000) {
      std::string text = std::to_string(tenths / 10);
      if (tenths % 10 != 0) text += "," + std::to_string(tenths % 10);
      return text + " " + kUnits[unit];
    }
    const std::uint64_t rounded = whole + (rest >= size / 2 ? 1 : 0);
    // 1023,7 КБ is shown as 1 МБ, not as 1024 КБ.
    if (rounded < 1024 || unit == kLast) return std::to_string(rounded) + " " + kUnits[unit];
  }
}

std::string OutcomeText(const RunOutcome& outcome) {
  std::string text = std::string(EndText(outcome.kind)) + ", " + ErrorsText(outcome.errors) + "\r\n";
  text += "Скопировано: " + FileCountText(outcome.files);
  // Nothing copied has no size worth a word.
  if (outcome.files > 0) text += ", " + ByteSizeText(outcome.bytes);
  return text;
}

}  // namespace replivo
