#include "cli/terminal_safe.h"

#include <gtest/gtest.h>

#include <string>

#include "presenter/shorten_path.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::cli {
namespace {

struct EscapeCase {
  const char* what;
  std::string text;
  std::string safe;
};

// Each byte that a terminal could read as a control, or that is not part of
// well-formed UTF-8, is written \xhh; every other character passes as it is.
TEST(TerminalSafeTest, ControlsAndBytesThatAreNotUtf8AreEscapedOtherCharactersPass) {
  const EscapeCase cases[] = {
      {"plain", "/photos/2023/img 0042.jpg", "/photos/2023/img 0042.jpg"},
      {"C0", std::string("a\x00\x01\x1b[2J\x07", 8), "a\\x00\\x01\\x1b[2J\\x07"},
      {"CR, LF, tab", "1\r\n2\t", "1\\r\\n2\\x09"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"U+0080", "\xc2\x80", "\\xc2\\x80"},
      {"U+009B, CSI", "x\xc2\x9b" "31m", "x\\xc2\\x9b31m"},
      {"U+009F", "\xc2\x9f", "\\xc2\\x9f"},
      {"U+00A0 is no control", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
      {"U+00DB shares the C1 trail byte", "\xc3\x9b", "\xc3\x9b"},
      {"lone 0x9b", "x\x9b" "31m", "x\\x9b31m"},
      {"lone continuation bytes", "\x80\xbf", "\\x80\\xbf"},
      {"a lead byte at the end", "caf\xc3", "caf\\xc3"},
      {"a sequence cut short by ASCII", "\xe2\x82" "A", "\\xe2\\x82A"},
      {"a sequence cut short by another", "\xe2\xc3\xa9", "\\xe2\xc3\xa9"},
      {"a four-byte one cut short", "\xf0\x9f\x98", "\\xf0\\x9f\\x98"},
      {"a cut sequence before a C1", "\xe2\x82\xc2\x9b", "\\xe2\\x82\\xc2\\x9b"},
      {"overlong NUL", "\xc0\x80", "\\xc0\\x80"},
      {"overlong DEL", "\xc1\xbf", "\\xc1\\xbf"},
      {"overlong slash in three", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"overlong CSI in three", "\xe0\x82\x9b", "\\xe0\\x82\\x9b"},
      {"overlong in four", "\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf"},
      {"surrogate U+D800", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"surrogate U+DFFF", "\xed\xbf\xbf", "\\xed\\xbf\\xbf"},
      {"U+D7FF, below the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
      {"U+110000", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"U+10FFFF, the last", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"F5 and on start nothing", "\xf5\x80\x80\x80\xfe\xff", "\\xf5\\x80\\x80\\x80\\xfe\\xff"},
      {"Cyrillic", "\xd0\x9f\xd1\x80\xd0\xb8\xd1\x91\xd0\xbc", "\xd0\x9f\xd1\x80\xd0\xb8\xd1\x91\xd0\xbc"},
      {"CJK", "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
      {"emoji", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"empty", "", ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TerminalSafe(c.text), c.safe);
    // The width is the characters printed.
    EXPECT_EQ(TerminalSafeWidth(c.text), TextWidth(nullptr, c.safe));
    // Each end that the tail gives is escaped as the end of the whole: no
    // cut falls inside a character or an escape.
    for (int width = 0; width <= TextWidth(nullptr, c.safe); ++width) {
      const std::string tail = TerminalSafe(std::string_view(c.text).substr(TerminalSafeTail(c.text, width)));
      EXPECT_TRUE(c.safe.ends_with(tail)) << width << ": " << tail;
      EXPECT_LE(TextWidth(nullptr, tail), width);
    }
  }
}

TEST(TerminalSafeTest, NoControlByteReachesTheTerminal) {
  EXPECT_EQ(TerminalSafe("/a/\x1b]0;owned\x07\x7f\n.txt"), "/a/\\x1b]0;owned\\x07\\x7f\\n.txt");
  EXPECT_EQ(TerminalSafe("/plain/caf\xc3\xa9"), "/plain/caf\xc3\xa9");
}

// On Windows a backslash is the separator and prints as one; on POSIX it is
// a name's own character and is doubled, so that it never reads as an
// escape.
TEST(TerminalSafeTest, BackslashesAreSeparatorsOnWindowsAndDoubledOnPosix) {
  if (fs::test::kWindows) {
    EXPECT_EQ(TerminalSafe("C:\\Users\\ann\\a\x1b.txt"), "C:\\Users\\ann\\a\\x1b.txt");
  } else {
    EXPECT_EQ(TerminalSafe("/a/back\\slash\x1b"), "/a/back\\\\slash\\x1b");
    EXPECT_EQ(TerminalSafeWidth("\\"), 2);
  }
}

}  // namespace
}  // namespace replivo::cli
