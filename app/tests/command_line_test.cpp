/*
 * Checks the "/ih" rule in three parts: a table of whole argument lists, the quote stripping
 * alone, and the building of the list from argv.
 */
#include "app/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace replivo {
namespace {

struct InfoCase {
  const char* name;
  std::vector<std::string> arguments;
  bool asks;
};

TEST(InformationRule, OnlyAFirstArgumentOfExactlySlashIhAsks) {
  const InfoCase cases[] = {
      {"exact", {"/ih"}, true},
      {"exact, more after it", {"/ih", "x"}, true},
      {"quoted", {"\"/ih\""}, true},
      {"no arguments", {}, false},
      {"other case", {"/IH"}, false},
      {"mixed case", {"/Ih"}, false},
      {"longer", {"/ihx"}, false},
      {"only a prefix", {"/i"}, false},
      {"second argument", {"x", "/ih"}, false},
      {"empty first, then /ih", {"", "/ih"}, false},
      {"quoted twice: one pair goes", {"\"\"/ih\"\""}, false},
      {"opening quote only", {"\"/ih"}, false},
      {"closing quote only", {"/ih\""}, false},
      {"blank before", {" /ih"}, false},
      {"quoted with a blank inside", {"\"/ih \""}, false},
  };
  for (const InfoCase& c : cases) {
    // All rows fail on this same line, so the row's name is printed to tell them apart.
    EXPECT_EQ(AsksForInformation(c.arguments), c.asks) << c.name;
  }
}

TEST(InformationRule, OnePairOfQuotesGoesFromArgumentsLongerThanOneCharacter) {
  EXPECT_EQ(Unquoted("\"/ih\""), "/ih");
  EXPECT_EQ(Unquoted("\"\""), "");
  EXPECT_EQ(Unquoted("\""), "\"");  // one character: nothing to remove
  // Five characters become three: the outer pair goes and the inner pair stays.
  EXPECT_EQ(Unquoted("\"\"x\"\""), "\"x\"");
  EXPECT_EQ(Unquoted("x"), "x");
}

TEST(InformationRule, TheProgramPathIsNotAnArgument) {
  // Writable arrays, because argv holds char* and a string literal does not convert to that in
  // C++.
  char program[] = "/opt/replivo/replivo";
  char first[] = "/ih";
  char second[] = "more";
  char* argv[] = {program, first, second, nullptr};
  EXPECT_EQ(ProgramArguments(3, argv), (std::vector<std::string>{"/ih", "more"}));
  // With argc 1 the loop from index 1 does not run, although argv holds more entries here.
  EXPECT_TRUE(ProgramArguments(1, argv).empty());
}

}  // namespace
}  // namespace replivo
