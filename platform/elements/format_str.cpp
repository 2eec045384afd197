#include "platform/elements/format_str.h"

namespace replivo {
namespace {

// The work is done on 32-bit units so that the placeholder of "%%" and the
// mark before each inserted text lie outside the byte range: a template or
// a parameter text may hold any byte, codes 0 and 1 included, and gets it
// back unchanged.
constexpr char32_t kPlaceholder = 0x100;  // a '%' no parameter may touch
constexpr char32_t kMark = 0x101;         // ends a "%i" match before the text put in its place

std::u32string Widen(const std::string& text) {
  std::u32string wide;
  wide.reserve(text.size());
  for (char c : text) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

THIFormatStr::THIFormatStr(int count) : Params(count > 0 ? static_cast<std::size_t>(count) : 0) {}

std::string THIFormatStr::Format(const std::string& template_text,
                                 const std::vector<std::string>& params) {
  std::u32string result = Widen(template_text);
  for (std::size_t at = result.find(U"%%"); at != std::u32string::npos; at = result.find(U"%%", at + 1)) {
    result.replace(at, 2, 1, kPlaceholder);
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::u32string pattern = Widen("%" + std::to_string(i + 1));
    std::u32string insert(1, kMark);
    insert += Widen(params[i]);
    std::size_t at = result.find(pattern);
    while (at != std::u32string::npos) {
      const std::size_t after = at + pattern.size();
      if (after < result.size() && IsDigit(result[after])) {
        at = result.find(pattern, after);  // "%1" of "%10": not ours
        continue;
      }
      result.replace(at, pattern.size(), insert);
      at = result.find(pattern, at + insert.size());
    }
  }
  std::string out;
  out.reserve(result.size());
  for (char32_t c : result) {
    if (c == kMark) continue;
    out.push_back(c == kPlaceholder ? '%' : static_cast<char>(c));
  }
  return out;
}

void THIFormatStr::doFormat(TData& data, std::uint16_t) {
  std::vector<std::string> texts;
  texts.reserve(Params.size());
  for (const EventLink& param : Params) texts.push_back(ReadText(param, std::string(), data));
  std::string result = Format(Template, texts);
  {
    std::lock_guard<std::mutex> lock(result_mutex_);
    last_result_ = result;
  }
  FireString(onResult, result);
}

void THIFormatStr::Result(TData& data, std::uint16_t) {
  std::lock_guard<std::mutex> lock(result_mutex_);
  data = TData::String(last_result_);
}

}  // namespace replivo
