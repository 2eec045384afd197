#include "platform/links/variables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace replivo {
namespace {

// The registry is process-wide and never forgets a name, so every test uses
// names of its own.

TEST(Variables, KeyLowerCasesAsciiLettersOnly) {
  EXPECT_EQ(variables::Key("Close"), "close");
  EXPECT_EQ(variables::Key("A-Z_09az"), "a-z_09az");
  // Windows-1251 capital and small Cyrillic A stay apart.
  EXPECT_EQ(variables::Key("\xC0"), "\xC0");
  EXPECT_NE(variables::Key("\xC0"), variables::Key("\xE0"));
}

TEST(Variables, NamesInAnyCaseShareOneValue) {
  variables::Set("SharedCase", TData::Integer(1));
  EXPECT_EQ(ToInteger(variables::Get("sharedcase")), 1);
  variables::Set("SHAREDCASE", TData::String("two"));
  EXPECT_EQ(ToText(variables::Get("sHaReDcAsE")), "two");
  variables::Set("\xC0name", TData::Integer(3));
  EXPECT_TRUE(variables::Get("\xE0name").IsEmpty()) << "non-ASCII letters keep their case";
}

TEST(Variables, FirstMentionGivesAnEmptyValue) {
  variables::Touch("touched-first");
  EXPECT_TRUE(variables::Get("touched-first").IsEmpty());
  EXPECT_TRUE(variables::Get("never-set").IsEmpty());
}

TEST(Variables, SetStoresACopyOfTheValueAlone) {
  TData value = TData::String("/photos");
  value.next = std::make_unique<TData>(TData::Integer(2));
  value.ldata.index = 5;

  variables::Set("copied", value);
  value.sdata = "changed";

  TData stored = variables::Get("copied");
  EXPECT_EQ(stored.kind, kDataString);
  EXPECT_EQ(stored.sdata, "/photos");
  EXPECT_FALSE(stored.next);
  EXPECT_EQ(stored.ldata.index, 0);
}

TEST(VariablesThreading, ConcurrentReadersAndWritersSeeWholeValues) {
  // Strings long enough to live on the heap, so that a torn write would show.
  const std::string a(200, 'a');
  const std::string b(300, 'b');
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};

  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) variables::Set("Contended", TData::String(i % 2 ? a : b));
    done = true;
  });
  std::thread creator([&] {
    // New entries while others are read: the table itself changes shape.
    for (int i = 0; i < 2000; ++i) variables::Touch("contended-" + std::to_string(i));
  });
  while (!done) {
    const std::string text = ToText(variables::Get("CONTENDED"));
    if (!text.empty() && text != a && text != b) ++torn;
  }
  writer.join();
  creator.join();
  EXPECT_EQ(torn, 0);
  EXPECT_TRUE(variables::Get("contended-1999").IsEmpty());
}

}  // namespace
}  // namespace replivo
