/*
 * Pins the exact text of the event lines. One table runs strings through the escaping, where
 * control bytes and backslashes become visible sequences and all other bytes pass; the other test
 * checks whole lines built from a name and a text or number value.
 */
#include "cli/event_text.h"

#include <gtest/gtest.h>

#include <string>

namespace replivo::cli {
namespace {

struct EscapeCase {
  std::string text;
  std::string escaped;
};

TEST(EscapedTest, KeepsEveryEventOnOneLine) {
  const EscapeCase cases[] = {
      {"", ""},
      {"/home/ann/a.txt", "/home/ann/a.txt"},
      {"From - /a\r\nTo - /b", "From - /a\\r\\nTo - /b"},
      {"back\\slash", "back\\\\slash"},
      {"\\r", "\\\\r"},  // a name holding backslash + r stays apart from a CR
      {"\\\\", "\\\\\\\\"},
      {"new\nline", "new\\nline"},
      {"\r", "\\r"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x01\x07\t\x1b[31m\x1f", "\\x01\\x07\\x09\\x1b[31m\\x1f"},
      {"space and ~ and \x7f", "space and ~ and \x7f"},   // 0x20 and above pass
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},  // UTF-8 passes
      {"\xff\x80", "\xff\x80"},
  };
  for (const EscapeCase& c : cases) {
    // PrintToString keeps control bytes readable in the failure message.
    EXPECT_EQ(Escaped(c.text), c.escaped) << ::testing::PrintToString(c.text);
  }
}

// The space stays even when the value is empty, text values go through the same escaping, and the
// returned line carries no line feed of its own.
TEST(EventLineTest, NameSpaceThenValue) {
  EXPECT_EQ(TextEventLine("file-names", ""), "file-names ");
  EXPECT_EQ(TextEventLine("error", ""), "error ");
  EXPECT_EQ(TextEventLine("error", "Error code number: 2  /a\nb"), "error Error code number: 2  /a\\nb");
  EXPECT_EQ(NumberEventLine("progress", 0), "progress 0");
  EXPECT_EQ(NumberEventLine("file-progress", 100), "file-progress 100");
  EXPECT_EQ(NumberEventLine("progress", -7), "progress -7");
}

}  // namespace
}  // namespace replivo::cli
