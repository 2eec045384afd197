/*
 * Checks how a value turns into text and into an integer, and what a copy and Single() keep of a
 * chain. The conversion tests walk tables of label, input and expected result, and the label goes
 * into the failure message so that a failing row names itself. The round-trip test has strtod read
 * the text back, and the chain test builds three linked values by hand. Nothing here fires or
 * pulls a link, so the link switch can stay off and no fixture is needed.
 */
#include "platform/links/data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace replivo {
namespace {

// Takes a raw byte so that a kind can be combined with the forwarding mark: 2 | 128 gives 130,
// which equals no plain kind and so must read as "". All three values are filled, so a conversion
// that trusts a field instead of the kind shows up as "9" or "stray".
TData Kind(std::uint8_t kind) {
  TData data;
  data.kind = kind;
  data.idata = 9;  // a stray value that a kind without integers must not show
  data.sdata = "stray";
  data.rdata = 9.0;
  return data;
}

struct TextCase {
  const char* name;
  TData value;
  std::string text;
};

TEST(DataConversion, AsText) {
  const std::vector<TextCase> cases = {
      {"integer", TData::Integer(42), "42"},
      {"negative integer", TData::Integer(-17), "-17"},
      {"lowest integer", TData::Integer(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
      {"string", TData::String("D:\\Photos"), "D:\\Photos"},
      {"empty string", TData::String(""), ""},
      {"real with a half", TData::Real(2.5), "2.5"},
      {"real one tenth", TData::Real(0.1), "0.1"},
      {"whole real", TData::Real(100.0), "100"},
      {"real third", TData::Real(1.0 / 3.0), "0.3333333333333333"},
      {"large real", TData::Real(1e20), "1e+20"},
      {"negative zero", TData::Real(-0.0), "-0"},
      {"empty", TData(), ""},
      {"no-answer", Kind(kDataNoAnswer), ""},
      {"string still marked for forwarding", Kind(kDataString | kDataForward), ""},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
  for (const TextCase& c : cases) EXPECT_EQ(ToText(c.value), c.text) << c.name;
}

TEST(DataConversion, RealTextReadsBackToTheSameValue) {
  // The values include fractions with no exact binary form and 5e-324, the smallest positive
  // double. The comparison is exact on purpose: a text one digit too short would read back as a
  // neighbouring double.
  for (double value : {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-300, 123456.789, -9.87654321e100, 5e-324}) {
    const std::string text = ToText(TData::Real(value));
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

struct IntegerCase {
  const char* name;
  TData value;
  std::int32_t integer;
};

TEST(DataConversion, AsInteger) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // The text is no number, so the answer must be 0; a 5 would mean that idata was read for a
  // string.
  TData string_with_stray_integer = TData::String("x");
  string_with_stray_integer.idata = 5;
  // Out-of-range input differs by kind: the string "2147483648" gives 0, while a real is clamped.
  // The half rows pin rounding to even: 1.5 and 2.5 both give 2. 2147483647.5 would round to
  // 2147483648, one past the range, and so ends at the highest integer.
  const std::vector<IntegerCase> cases = {
      {"integer", TData::Integer(-300), -300},
      {"digits", TData::String("123"), 123},
      {"minus", TData::String("-45"), -45},
      {"plus", TData::String("+7"), 7},
      {"leading zeros", TData::String("007"), 7},
      {"highest", TData::String("2147483647"), kMax},
      {"lowest", TData::String("-2147483648"), kMin},
      {"overflow", TData::String("2147483648"), 0},
      {"empty string", TData::String(""), 0},
      {"no digits", TData::String("abc"), 0},
      {"trailing text", TData::String("12abc"), 0},
      {"leading blank", TData::String(" 12"), 0},
      {"trailing blank", TData::String("12 "), 0},
      {"hex", TData::String("0x1F"), 0},
      {"sign alone", TData::String("-"), 0},
      {"plus alone", TData::String("+"), 0},
      {"two signs", TData::String("+-1"), 0},
      {"decimal point", TData::String("1.5"), 0},
      {"string ignores a stray integer", string_with_stray_integer, 0},
      {"real 0.5", TData::Real(0.5), 0},
      {"real 1.5", TData::Real(1.5), 2},
      {"real 2.5", TData::Real(2.5), 2},
      {"real -0.5", TData::Real(-0.5), 0},
      {"real -1.5", TData::Real(-1.5), -2},
      {"real -2.5", TData::Real(-2.5), -2},
      {"real 2.4", TData::Real(2.4), 2},
      {"real 2.6", TData::Real(2.6), 3},
      {"real -2.6", TData::Real(-2.6), -3},
      {"real just above a half", TData::Real(0.5000000000000001), 1},
      {"real above range", TData::Real(1e12), kMax},
      {"real half above the highest", TData::Real(2147483647.5), kMax},
      {"real below range", TData::Real(-1e12), kMin},
      {"real infinity", TData::Real(std::numeric_limits<double>::infinity()), kMax},
      {"real minus infinity", TData::Real(-std::numeric_limits<double>::infinity()), kMin},
      {"real NaN", TData::Real(std::nan("")), 0},
      {"empty", TData(), 0},
      {"no-answer", Kind(kDataNoAnswer), 0},
  };
  for (const IntegerCase& c : cases) EXPECT_EQ(ToInteger(c.value), c.integer) << c.name;
}

TEST(DataValue, CopyTakesTheWholeChainAndSingleTakesTheValueAlone) {
  TData first = TData::String("a");
  first.next = std::make_unique<TData>(TData::Integer(2));
  first.next->next = std::make_unique<TData>(TData::Real(3.5));
  // The link stays unbound; the index merely serves as a trace that shows whether ldata was
  // carried over.
  first.ldata.index = 7;

  TData copy = first;
  // ASSERT, because the lines below dereference both links of the chain.
  ASSERT_TRUE(copy.next && copy.next->next);
  copy.next->idata = 20;  // a deep copy: the original chain must not change
  EXPECT_EQ(first.next->idata, 2);
  EXPECT_EQ(copy.next->next->rdata, 3.5);
  EXPECT_EQ(copy.ldata.index, 7);

  // Assignment to an existing object goes through operator=, not the copy constructor used above,
  // so it needs its own check that the nodes are new ones.
  TData assigned;
  assigned = first;
  ASSERT_TRUE(assigned.next);
  EXPECT_NE(assigned.next.get(), first.next.get());

  TData single = first.Single();
  EXPECT_EQ(single.kind, kDataString);
  EXPECT_EQ(single.sdata, "a");
  EXPECT_FALSE(single.next);
  EXPECT_EQ(single.ldata.index, 0);
}

}  // namespace
}  // namespace replivo
