/*
 * Checks the order in which ReadText and ReadInteger pick their source: the bound provider, then
 * the property, then the start value. One table drives both rules, with a separate property and
 * expected result for each, and Bind turns a row's input kind into a link. Further tests follow a
 * start chain across several reads, where each read changes what the next one finds. The last test
 * leaves the switch off and so does without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/links/data.h"
#include "platform/links/tests/live_links.h"
#include "platform/links/tests/recorder.h"

namespace replivo {
namespace {

using testing::Provider;

enum class Input { kUnbound, kValue, kEmptyAnswer, kNoAnswer };

// One row serves both rules, so the answer and the start value must make sense as text and as
// integer: "42" is expected as "42" by one and as 42 by the other.
struct RuleCase {
  const char* name;
  Input input;
  TData answer;  // what a bound provider gives for kValue
  std::string text_property;
  std::int32_t integer_property;
  TData start;
  std::string text;     // expected by the text rule
  std::int32_t integer; // expected by the integer rule
  bool start_used_up;
};

TData NoAnswer() {
  TData data;
  data.kind = kDataNoAnswer;
  return data;
}

std::vector<RuleCase> Cases() {
  return {
      {"bound provider with a value wins over property and start value", Input::kValue,
       TData::String("42"), "prop", 300, TData::Integer(9), "42", 42, false},
      {"bound provider with an integer", Input::kValue, TData::Integer(7), "prop", 300,
       TData(), "7", 7, false},
      {"empty answer gives empty text and 0, property not consulted", Input::kEmptyAnswer, {},
       "prop", 300, TData::Integer(9), "", 0, false},
      {"no-answer falls back to the property", Input::kNoAnswer, {}, "prop", 300,
       TData::Integer(9), "prop", 300, false},
      {"no-answer and no property take the start value", Input::kNoAnswer, {}, "", 0,
       TData::Integer(9), "9", 9, true},
      {"unbound takes the property", Input::kUnbound, {}, "prop", 300, TData::Integer(9), "prop",
       300, false},
      {"unbound, no property, no start value", Input::kUnbound, {}, "", 0, TData(), "", 0, false},
      {"unbound, no property, start value", Input::kUnbound, {}, "", 0, TData::String("12"),
       "12", 12, true},
  };
}

class ReadingRules : public testing::LiveLinks {
 protected:
  // Overwrites the provider's answer for the two special inputs and leaves it alone for kValue.
  // The link keeps a pointer to the provider, so the provider must outlive the read.
  EventLink Bind(Provider& provider, Input input) {
    switch (input) {
      case Input::kUnbound:
        return EventLink();
      case Input::kEmptyAnswer:
        provider.answer = TData();
        break;
      case Input::kNoAnswer:
        provider.answer = NoAnswer();
        break;
      case Input::kValue:
        break;
    }
    return EventLink::To<&Provider::Value>(&provider, 0);
  }
};

TEST_F(ReadingRules, TextRule) {
  for (const RuleCase& c : Cases()) {
    Provider provider{c.answer};
    // Works on a copy, since a read may use the start value up and the row must keep the original
    // for the check below.
    TData start = c.start;
    EXPECT_EQ(ReadText(Bind(provider, c.input), c.text_property, start), c.text) << c.name;
    // No start value in the table has a next value, so using it up leaves it empty. A row that
    // began empty stays empty, whether or not its start value was reached.
    EXPECT_EQ(start.IsEmpty(), c.start_used_up || c.start.IsEmpty()) << c.name;
    // A bound input is pulled exactly once, even when its answer is a no-answer and the property
    // decides.
    EXPECT_EQ(provider.pulls, c.input == Input::kUnbound ? 0 : 1) << c.name;
  }
}

TEST_F(ReadingRules, IntegerRule) {
  for (const RuleCase& c : Cases()) {
    Provider provider{c.answer};
    TData start = c.start;
    EXPECT_EQ(ReadInteger(Bind(provider, c.input), c.integer_property, start), c.integer)
        << c.name;
    EXPECT_EQ(start.IsEmpty(), c.start_used_up || c.start.IsEmpty()) << c.name;
  }
}

// Each read takes the head and moves the rest up: after "/src" the start value is "/dst", then
// "250", then empty. The last link is a string, yet the integer rule reads it as 250. Order
// matters, as the chain does not know which input is asking.
TEST_F(ReadingRules, StartChainFeedsSourceDestAndNameWidthInTurn) {
  TData start = TData::String("/src");
  start.next = std::make_unique<TData>(TData::String("/dst"));
  start.next->next = std::make_unique<TData>(TData::String("250"));

  const EventLink unbound;
  EXPECT_EQ(ReadText(unbound, "", start), "/src");
  EXPECT_EQ(ReadText(unbound, "", start), "/dst");
  EXPECT_EQ(ReadInteger(unbound, 0, start), 250);
  EXPECT_TRUE(start.IsEmpty());
  EXPECT_FALSE(start.next);
  EXPECT_EQ(ReadText(unbound, "", start), "") << "a used-up chain gives the empty property";
}

TEST_F(ReadingRules, PropertySkipsItsTurnInTheChain) {
  TData start = TData::String("/src");
  start.next = std::make_unique<TData>(TData::String("/dst"));

  EXPECT_EQ(ReadText(EventLink(), "/set", start), "/set");
  EXPECT_EQ(ReadText(EventLink(), "", start), "/src") << "the property used nothing up";
}

// With the switch off a bound input yields an empty value, not a no-answer. That counts as an
// answer, so the result is "" and neither "prop" nor the start value is consulted.
TEST(ReadingRulesSwitchOff, BoundInputReadsEmptyWhileTheSwitchIsOff) {
  Provider provider{TData::String("value")};
  TData start = TData::String("start");
  EXPECT_EQ(ReadText(EventLink::To<&Provider::Value>(&provider, 0), "prop", start), "");
  EXPECT_EQ(provider.pulls, 0);
  EXPECT_EQ(ToText(start), "start");
}

}  // namespace
}  // namespace replivo
