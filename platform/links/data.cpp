#include "platform/links/data.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace replivo {
namespace {

std::atomic<bool> links_live{false};

// A string's value as an integer: the whole string must be one decimal
// integer, an optional '+' or '-' followed by one or more ASCII digits, and
// the number must fit in 32 bits. Anything else (blanks anywhere, a hex
// prefix, trailing text, an empty string, overflow) has no value and gives 0,
// as a StrToIntDef-style conversion with default 0 does.
std::int32_t StringToInteger(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes '-' but not '+'; the sign must be followed by a digit.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return 0;
  }
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(first, last, value, 10);
  if (error != std::errc() || end != last) return 0;
  return value;
}

// Round to nearest, halves to the even neighbour, independent of the FPU's
// current rounding mode. Out-of-range values clamp to the 32-bit limits, and
// NaN (which has no nearest integer) gives 0.
std::int32_t RealToInteger(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::floor(value);
  const double fraction = value - rounded;  // exact for every finite double
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

std::string RealToText(double value) {
  // Shortest text that reads back to the same double; the exponent form is
  // used where it is the shorter one ("1e+20"). Long enough for any double.
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return std::string();
  return std::string(buffer, end);
}

}  // namespace

TData::TData(const TData& other)
    : kind(other.kind),
      idata(other.idata),
      sdata(other.sdata),
      rdata(other.rdata),
      ldata(other.ldata),
      next(other.next ? std::make_unique<TData>(*other.next) : nullptr) {}

TData& TData::operator=(const TData& other) {
  if (this != &other) {
    TData copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TData TData::Integer(std::int32_t value) {
  TData data;
  data.kind = kDataInteger;
  data.idata = value;
  return data;
}

TData TData::String(std::string value) {
  TData data;
  data.kind = kDataString;
  data.sdata = std::move(value);
  return data;
}

TData TData::Real(double value) {
  TData data;
  data.kind = kDataReal;
  data.rdata = value;
  return data;
}

TData TData::Single() const {
  TData data;
  data.kind = kind;
  data.idata = idata;
  data.sdata = sdata;
  data.rdata = rdata;
  return data;
}

std::string ToText(const TData& data) {
  switch (data.kind) {
    case kDataInteger:
      return std::to_string(data.idata);
    case kDataString:
      return data.sdata;
    case kDataReal:
      return RealToText(data.rdata);
    default:
      return std::string();
  }
}

std::int32_t ToInteger(const TData& data) {
  switch (data.kind) {
    case kDataInteger:
      return data.idata;
    case kDataString:
      return StringToInteger(data.sdata);
    case kDataReal:
      return RealToInteger(data.rdata);
    default:
      return 0;
  }
}

void Fire(const EventLink& link, TData& data) {
  if (!link.Bound() || !LinksLive()) return;
  link.method(link.target, data, link.index);
  // Forwarding runs as a loop, not by recursion, so a long chain of
  // forwarding targets costs no stack.
  while ((data.kind & kDataForward) != 0) {
    data.kind = static_cast<std::uint8_t>(data.kind & ~kDataForward);
    const EventLink forward = data.ldata;  // the target may overwrite data.ldata
    if (!forward.Bound()) break;
    forward.method(forward.target, data, forward.index);
  }
}

void FireEmpty(const EventLink& link) {
  if (!link.Bound()) return;
  TData data;
  Fire(link, data);
}

void FireInteger(const EventLink& link, std::int32_t value) {
  if (!link.Bound()) return;
  TData data = TData::Integer(value);
  Fire(link, data);
}

void FireString(const EventLink& link, const std::string& value) {
  if (!link.Bound()) return;
  TData data = TData::String(value);
  Fire(link, data);
}

TData Pull(const EventLink& link) {
  TData data;
  if (link.Bound() && LinksLive()) link.method(link.target, data, link.index);
  return data;
}

namespace {

// Steps 3 and 4 of both reading rules: the start value is taken only when
// there is one, and taking it moves its chain one step on.
TData UseUpStartValue(TData& start_value) {
  TData taken = start_value.Single();
  std::unique_ptr<TData> rest = std::move(start_value.next);
  if (rest) {
    start_value = std::move(*rest);
  } else {
    start_value = TData();
  }
  return taken;
}

}  // namespace

std::string ReadText(const EventLink& input, const std::string& property, TData& start_value) {
  if (input.Bound()) {
    TData answer = Pull(input);
    if (answer.kind != kDataNoAnswer) return ToText(answer);
  }
  if (!property.empty() || start_value.IsEmpty()) return property;
  return ToText(UseUpStartValue(start_value));
}

std::int32_t ReadInteger(const EventLink& input, std::int32_t property, TData& start_value) {
  if (input.Bound()) {
    TData answer = Pull(input);
    if (answer.kind != kDataNoAnswer) return ToInteger(answer);
  }
  if (property != 0 || start_value.IsEmpty()) return property;
  return ToInteger(UseUpStartValue(start_value));
}

void SetLinksLive(bool live) { links_live.store(live, std::memory_order_release); }

bool LinksLive() { return links_live.load(std::memory_order_acquire); }

}  // namespace replivo
