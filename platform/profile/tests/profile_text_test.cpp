/*
 * Checks the text side of the profile with no disk involved: FindValue takes a file's whole
 * content as a string, and WithValues returns the new content. Tables of cases pin the reader's
 * and the writer's rules byte for byte. A round trip then ties the two together, since the writer
 * must quote exactly those values that the reader would otherwise trim or unquote. Both return an
 * optional: the reader's is empty when the key is not found, the writer's when it refuses a name.
 */
#include "platform/profile/profile_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace replivo::profile {
namespace {

struct ReadCase {
  const char* name;
  std::string file;
  // No value and an empty value are different results: "sourse=" gives "", while a section without
  // the key gives nullopt.
  std::optional<std::string> value;  // of key "sourse" in section "path"
};

TEST(ProfileReader, FindsTheValueOfAKey) {
  // Blanks are trimmed before one enclosing pair of quotes is removed, so blanks inside the quotes
  // survive and ""x"" gives "x" with its inner quotes. The first equals sign ends the key, hence
  // "sourse=a=b" gives "a=b". With duplicate sections the search stays in the first one: a key
  // that stands only in the second is not found.
  const std::vector<ReadCase> cases = {
      {"plain", "[path]\nsourse=/photos\ndest=/backup\n", "/photos"},
      {"second key", "[path]\ndest=/backup\nsourse=/photos\n", "/photos"},
      {"blanks around names, equals sign and value",
       "  [ path ]  \n \t sourse \t=  /my photos \t \n", "/my photos"},
      {"letter case of section and key", "[PaTh]\nSOURSE=/photos\n", "/photos"},
      {"comment lines skipped", "[path]\n;sourse=/old\n  ; sourse=/older\nsourse=/photos\n",
       "/photos"},
      {"commented section header is no header", ";[path]\nsourse=/nowhere\n", std::nullopt},
      {"one pair of quotes removed", "[path]\nsourse=\" /photos \"\n", " /photos "},
      {"only one pair", "[path]\nsourse=\"\"x\"\"\n", "\"x\""},
      {"lone quote kept", "[path]\nsourse=\"\n", "\""},
      {"quote on one side kept", "[path]\nsourse=\"/photos\n", "\"/photos"},
      {"equals sign in the value", "[path]\nsourse=a=b\n", "a=b"},
      {"empty value", "[path]\nsourse=\ndest=/b\n", ""},
      {"semicolon inside a value", "[path]\nsourse=/a;b\n", "/a;b"},
      {"duplicate keys: the first", "[path]\nsourse=/first\nsourse=/second\n", "/first"},
      {"duplicate sections: the first", "[path]\ndest=/d\n[path]\nsourse=/second\n",
       std::nullopt},
      {"missing final line break", "[path]\nsourse=/photos", "/photos"},
      {"CRLF line breaks", "[other]\r\nsourse=/x\r\n[path]\r\nsourse=/photos\r\n", "/photos"},
      {"lone CR at the end", "[path]\nsourse=/photos\r", "/photos"},
      {"key of another section", "[other]\nsourse=/x\n[path]\ndest=/d\n", std::nullopt},
      {"key before any section", "sourse=/x\n[path]\n", std::nullopt},
      {"header with trailing text", "[path] ; the folders\nsourse=/photos\n", "/photos"},
      {"line without equals sign", "[path]\nsourse\n", std::nullopt},
      {"missing section", "[paths]\nsourse=/x\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"bytes kept as they are", "[path]\nsourse=C:\\\xD4\xEE\xF2\xEE\n", "C:\\\xD4\xEE\xF2\xEE"},
      {"byte-order mark before the first section", "\xEF\xBB\xBF[path]\nsourse=/photos\n",
       "/photos"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(FindValue(c.file, "path", "sourse"), c.value) << c.name;
}

TEST(ProfileReader, TakesAtMost32767BytesOfAValue) {
  // 40000 bytes are well past the limit, and the result must be the first 32767 of them, not a
  // failure.
  const std::string long_value(40000, 'x');
  const std::optional<std::string> value = FindValue("[path]\nsourse=" + long_value + "\n", "path", "sourse");
  // Stops the test here when nothing is found, since the lines below dereference the optional.
  ASSERT_TRUE(value);
  EXPECT_EQ(value->size(), 32767u);
  EXPECT_EQ(*value, long_value.substr(0, 32767));
}

struct WriteCase {
  const char* name;
  std::string before;
  std::string value;  // written to "sourse" in "path"
  // The complete expected content, so a change to any other byte fails the case too.
  std::string after;
};

TEST(ProfileWriter, ChangesOnlyTheKeyItWrites) {
  // Replacing touches only the span of the old value and the blanks behind it: "  sourse =  /old
  // " becomes "  sourse =  /new". A new key goes behind the last non-blank line of its section,
  // before the blank lines that set off the next one. A value with a line break is stored as empty
  // rather than cut at the break, because its second line would otherwise read as a key or a
  // header of its own.
  const std::vector<WriteCase> cases = {
      {"new file", "", "/photos", "[path]\nsourse=/photos\n"},
      {"replace in place, every other line kept byte for byte",
       "; settings\n[other]\nk = v \n\n[path]\nsourse=/old\ndest=/d\n[z]\r\na=b",
       "/new",
       "; settings\n[other]\nk = v \n\n[path]\nsourse=/new\ndest=/d\n[z]\r\na=b"},
      {"bytes before the value stay", "[path]\n  sourse =  /old  \n", "/new",
       "[path]\n  sourse =  /new\n"},
      {"letter case of the file's names kept", "[PATH]\nSourse=/old\n", "/new",
       "[PATH]\nSourse=/new\n"},
      {"new key after the last line of its section", "[path]\ndest=/d\n\n[other]\nk=v\n", "/new",
       "[path]\ndest=/d\nsourse=/new\n\n[other]\nk=v\n"},
      {"new key after a comment ending the section", "[path]\ndest=/d\n; end\n", "/new",
       "[path]\ndest=/d\n; end\nsourse=/new\n"},
      {"new key into a file without a final line break", "[path]\ndest=/d", "/new",
       "[path]\ndest=/d\nsourse=/new\n"},
      {"new section at the end", "[other]\nk=v\n\n", "/new", "[other]\nk=v\n\n[path]\nsourse=/new\n"},
      {"new section into a file without a final line break", "[other]\nk=v", "/new",
       "[other]\nk=v\n[path]\nsourse=/new\n"},
      {"byte-order mark kept, section found behind it", "\xEF\xBB\xBF[path]\nsourse=/old\n",
       "/new", "\xEF\xBB\xBF[path]\nsourse=/new\n"},
      {"new lines take the file's CRLF line breaks", "[other]\r\nk=v\r\n", "/new",
       "[other]\r\nk=v\r\n[path]\r\nsourse=/new\r\n"},
      {"duplicate keys: the first is replaced", "[path]\nsourse=/a\nsourse=/b\n", "/new",
       "[path]\nsourse=/new\nsourse=/b\n"},
      {"duplicate sections: the first gets the key", "[path]\nd=1\n[path]\nsourse=/b\n", "/new",
       "[path]\nd=1\nsourse=/new\n[path]\nsourse=/b\n"},
      {"a commented key is not replaced", "[path]\n;sourse=/old\n", "/new",
       "[path]\n;sourse=/old\nsourse=/new\n"},
      {"empty value keeps the key", "[path]\nsourse=/old\n", "", "[path]\nsourse=\n"},
      {"leading blank quoted", "", " /a", "[path]\nsourse=\" /a\"\n"},
      {"trailing quote quoted", "", "/a\"", "[path]\nsourse=\"/a\"\"\n"},
      {"a line break makes no key of its own: the value is stored empty", "[path]\ndest=/d\n",
       "/a\ndest=/evil\r\nx=y", "[path]\ndest=/d\nsourse=\n"},
      {"a line break replaces an old value by the empty one", "[path]\nsourse=/old\n",
       "/backup\n2024", "[path]\nsourse=\n"},
      {"a carriage return alone likewise", "", "/a\rb", "[path]\nsourse=\n"},
      {"a line break at the end likewise", "", "/a\r\n", "[path]\nsourse=\n"},
  };
  for (const WriteCase& c : cases) {
    // A refusal gives an empty optional, which equals no string, so it fails the comparison as
    // well.
    EXPECT_EQ(WithValues(c.before, "path", {{"sourse", c.value}}), c.after) << c.name;
  }
}

TEST(ProfileWriter, WhatItWritesReadsBackUnchanged) {
  // Values the reader would alter if they were stored bare: outer blanks would be trimmed and an
  // enclosing pair of quotes removed. The explicit length 8 keeps the zero byte and what follows
  // it, where a plain literal would end at "nul". 32767 bytes is the longest value that still
  // reads back whole.
  const std::vector<std::string> values = {
      "", "/plain", " lead", "trail ", "\ttab", "\"quoted\"", "\"", "\"\"", "a\"", "\"a",
      ";semi", "=eq", "[bracket]", "a = b", std::string("nul\0byte", 8), std::string(32767, 'v')};
  for (const std::string& value : values) {
    const std::optional<std::string> file =
        WithValues("[other]\nk=v\n[path]\nsourse=old\n", "path", {{"sourse", value}});
    ASSERT_TRUE(file);
    EXPECT_EQ(FindValue(*file, "path", "sourse"), value) << *file;
    // Guards the neighbouring section, which no value may spill into or damage.
    EXPECT_EQ(FindValue(*file, "other", "k"), "v");
  }
}

TEST(ProfileWriter, FirstWriteOfTheStoreGivesTheThreeLines) {
  // Both pairs go through one call: the header is written once and the keys follow in the order
  // given.
  EXPECT_EQ(WithValues("", "path", {{"sourse", ""}, {"dest", ""}}), "[path]\nsourse=\ndest=\n");
  EXPECT_EQ(WithValues("", "path", {{"sourse", "/photos"}, {"dest", "/backup/photos"}}),
            "[path]\nsourse=/photos\ndest=/backup/photos\n");
}

TEST(ProfileWriter, RefusesNamesThatWouldNotReadBack) {
  const std::string file = "[path]\nsourse=/a\n";
  // EXPECT_FALSE tests the optional itself, so it passes only on a refusal, not on an empty text.
  EXPECT_FALSE(WithValues(file, "", {{"k", "v"}}));
  EXPECT_FALSE(WithValues(file, "pa]th", {{"k", "v"}}));
  EXPECT_FALSE(WithValues(file, "path\n[x", {{"k", "v"}}));
  EXPECT_FALSE(WithValues(file, "path", {{"", "v"}}));
  // Written out, this would be "a=b=v", which reads back as key "a" with the value "b=v".
  EXPECT_FALSE(WithValues(file, "path", {{"a=b", "v"}}));
  // As a line of the file this would be a comment, so the key could never be found again.
  EXPECT_FALSE(WithValues(file, "path", {{";k", "v"}}));
  EXPECT_FALSE(WithValues(file, "path", {{"[k", "v"}}));
  EXPECT_FALSE(WithValues(file, "path", {{"k\nx", "v"}}));
  // The first pair is valid on its own; one bad name must still refuse the whole call, so no
  // half-done content comes back.
  EXPECT_FALSE(WithValues(file, "path", {{"ok", "v"}, {"a=b", "v"}})) << "all or nothing";
  EXPECT_EQ(WithValues(file, " path ", {{" sourse ", "/b"}}), "[path]\nsourse=/b\n")
      << "blanks around names are no part of them";
}

}  // namespace
}  // namespace replivo::profile
