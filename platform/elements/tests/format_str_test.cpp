/*
 * Covers the replacement of numbered parameters in two stages. The table calls the static Format
 * directly with a template and its parameters. The element tests then link parameters to Counts
 * and the result to Status, so that doFormat pulls the values, builds the text and fires it.
 */
#include "platform/elements/format_str.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/links/tests/live_links.h"

namespace replivo {
namespace {

struct FormatCase {
  const char* name;
  std::string template_text;
  std::vector<std::string> params;
  std::string result;
};

TEST(FormatStr, Table) {
  using namespace std::string_literals;
  // The expected texts fix the order: parameters go in by rising number, and each one also
  // searches what earlier ones inserted. So "%1" with {"%2", "b"} becomes "%2" and then "b". In
  // "%2%1" with {"2", "x"} the inserted 2 lands right behind "%2", yet this still means parameter
  // 2 and not 22, giving "x2". The s suffix in the last row keeps the zero bytes, which would
  // otherwise end the strings.
  const std::vector<FormatCase> cases = {
      {"the status text", "Источник %1 файлов Приёмник %2 файлов", {"12", "5"},
       "Источник 12 файлов Приёмник 5 файлов"},
      {"%% is a percent sign", "100%% of %1", {"x"}, "100% of x"},
      {"%% before a digit is no parameter", "%%1", {"x"}, "%1"},
      {"%%% then a parameter", "%%%1", {"x"}, "%x"},
      {"%1 leaves %10 alone", "%1 %10 %1", {"a"}, "a %10 a"},
      {"%10 is parameter 10", "%10 %1",
       {"one", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten one"},
      {"a parameter's own text is not replaced again", "[%2]", {"a", "%2"}, "[%2]"},
      {"later parameters search texts inserted before them", "%1", {"%2", "b"}, "b"},
      {"inserted digits do not lengthen an earlier %2", "%2%1", {"2", "x"}, "x2"},
      {"percent signs in a parameter stay", "%1", {"%%"}, "%%"},
      {"missing parameter stays as it is", "%1 %2", {"a"}, "a %2"},
      {"lone percent signs stay", "% %x %", {"a"}, "% %x %"},
      {"empty parameter", "<%1>", {""}, "<>"},
      {"bytes 0 and 1 come through", "a\x01%1\0b"s, {"\x01\0"s}, "a\x01\x01\0\0b"s},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(THIFormatStr::Format(c.template_text, c.params), c.result) << c.name;
  }
}

// Each method answers a pull with a copy of its field, so a test changes the next answer by
// assigning to the field.
struct Counts {
  TData source;
  TData dest;
  void SourceCount(TData& data, std::uint16_t) { data = source; }
  void DestCount(TData& data, std::uint16_t) { data = dest; }
};

struct Status {
  std::vector<std::string> texts;
  void doText(TData& data, std::uint16_t) { texts.push_back(ToText(data)); }
};

class FormatStrElement : public testing::LiveLinks {};

TEST_F(FormatStrElement, PullsItsParametersAndFiresTheResult) {
  Counts counts{TData::Integer(12), TData::Integer(5)};
  Status status;
  THIFormatStr format(2);
  format.Template = "Источник %1 файлов Приёмник %2 файлов";
  // Param counts from 1, like the template: Param(1) supplies %1.
  format.Param(1) = EventLink::To<&Counts::SourceCount>(&counts, 0);
  format.Param(2) = EventLink::To<&Counts::DestCount>(&counts, 1);
  format.onResult = EventLink::To<&Status::doText>(&status, 0);

  TData value = TData::Integer(1);  // what the "Close" variable fires; not used
  format.doFormat(value, 0);

  ASSERT_EQ(status.texts.size(), 1u);
  EXPECT_EQ(status.texts[0], "Источник 12 файлов Приёмник 5 файлов");
  TData last;
  format.Result(last, 0);
  EXPECT_EQ(ToText(last), status.texts[0]);

  counts.source = TData();  // no engine yet: the count reads as empty text
  format.doFormat(value, 0);
  // The empty count leaves nothing between its two surrounding spaces, hence the double space.
  EXPECT_EQ(status.texts.back(), "Источник  файлов Приёмник 5 файлов");
}

TEST_F(FormatStrElement, UnboundParametersTakeTheFormatValueAlongItsChain) {
  Counts counts{TData::String("linked"), {}};
  counts.dest.kind = kDataNoAnswer;
  Status status;
  THIFormatStr format(3);
  format.Template = "%1 %2 %3";
  format.Param(2) = EventLink::To<&Counts::SourceCount>(&counts, 0);
  format.Param(3) = EventLink::To<&Counts::DestCount>(&counts, 0);  // no answer: falls back
  format.onResult = EventLink::To<&Status::doText>(&status, 0);

  TData value = TData::String("a");
  // The chain holds "a" and then 2. Unlinked %1 takes "a", %2 comes from its link and uses up
  // nothing, and %3, whose link gives no answer, takes the second value, 2.
  value.next = std::make_unique<TData>(TData::Integer(2));
  format.doFormat(value, 0);

  ASSERT_EQ(status.texts.size(), 1u);
  EXPECT_EQ(status.texts[0], "a linked 2");
}

}  // namespace
}  // namespace replivo
