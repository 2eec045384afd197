// The values and links that join the elements of a scheme.
//
// TData is the value carried along a link; EventLink binds one element output
// (or one data input) to a method of a target element. Firing calls the
// target at once, on the firing thread: the link model does no marshalling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace replivo {

struct TData;

enum DataKind : std::uint8_t {
  kDataEmpty = 0,
  kDataInteger = 1,
  kDataString = 2,
  kDataReal = 7,
  kDataNoAnswer = 21,     // a data provider has nothing to give
  kDataForward = 128,     // added to a kind: forwarding request
};

// One end of a link: the target element's method, the target, and a 16-bit
// index handed to the method on every call. Bound when the method is set.
struct EventLink {
  using Method = void (*)(void* target, TData& data, std::uint16_t index);

  Method method = nullptr;
  void* target = nullptr;
  std::uint16_t index = 0;

  bool Bound() const { return method != nullptr; }

  // A link to the member `M` of `target`: Link<&THub::doEvent>(hub, 0).
  template <auto M, class T>
  static EventLink To(T* target, std::uint16_t index) {
    EventLink link;
    link.target = target;
    link.index = index;
    link.method = [](void* t, TData& data, std::uint16_t i) { (static_cast<T*>(t)->*M)(data, i); };
    return link;
  }
};

struct TData {
  std::uint8_t kind = kDataEmpty;
  std::int32_t idata = 0;
  std::string sdata;
  double rdata = 0.0;
  EventLink ldata;              // forward link, used only with the forwarding mark
  std::unique_ptr<TData> next;  // the rest of a chain of values

  TData() = default;
  TData(const TData& other);  // copies the whole chain
  TData& operator=(const TData& other);
  TData(TData&&) noexcept = default;
  TData& operator=(TData&&) noexcept = default;

  static TData Integer(std::int32_t value);
  static TData String(std::string value);
  static TData Real(double value);

  bool IsEmpty() const { return kind == kDataEmpty; }

  // The value alone: kind and the three values, no forward link, no next
  // value.
  TData Single() const;
};

// As text: an integer its signed decimal digits, a string itself, a real the
// shortest decimal text that reads back to the same value ("0.1", "2.5",
// "1e+20" where the exponent form is shorter, "nan", "inf"), anything else ""
// (a kind still carrying the forwarding mark included).
std::string ToText(const TData& data);
// As integer: an integer itself; a string its decimal value when the whole
// string is one 32-bit decimal integer (an optional '+' or '-', then ASCII
// digits; no blanks, no hex, nothing after the digits), else 0; a real
// rounded to nearest with halves to the even neighbour, clamped to the
// 32-bit range, NaN giving 0; anything else 0.
std::int32_t ToInteger(const TData& data);

// Fires an output. Nothing happens when the link is unbound or the link
// switch is off. A value the target leaves marked as a forwarding request has
// the mark removed and its forward link fired next, and so on.
void Fire(const EventLink& link, TData& data);
// Fires a fresh value of the given kind.
void FireEmpty(const EventLink& link);
void FireInteger(const EventLink& link, std::int32_t value);
void FireString(const EventLink& link, const std::string& value);

// Pulls a data input: an empty value handed to the provider. Unbound, or the
// link switch off: empty.
TData Pull(const EventLink& link);

// Reading a data input with a property as its fallback.
// Text rule: a bound provider's answer as text unless it is a no-answer; else
// the property when not empty; else, when `start_value` is not empty, its
// text, and `start_value` is used up (it becomes its next value, or empty).
std::string ReadText(const EventLink& input, const std::string& property, TData& start_value);
// Integer rule: the same, with a property of 0 counting as not set.
std::int32_t ReadInteger(const EventLink& input, std::int32_t property, TData& start_value);

// The link switch: off from process start until the main window's start
// step. While off, firing does nothing and pulling yields an empty value.
void SetLinksLive(bool live);
bool LinksLive();

}  // namespace replivo
