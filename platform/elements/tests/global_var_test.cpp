/*
 * Checks that elements naming the same variable, in whatever letter case, work on one shared
 * value. Storing must keep the value without its chain, firing must pass on the caller's own
 * object, and reading must give a copy. The last test stores from a worker while another thread
 * reads.
 */
#include "platform/elements/global_var.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/links/tests/live_links.h"
#include "platform/links/variables.h"

namespace replivo {
namespace {

// Keeps the address beside the text, so a test can tell the very object that was fired from an
// equal copy.
struct Sink {
  std::vector<const TData*> values;
  std::vector<std::string> texts;
  void doEvent(TData& data, std::uint16_t) {
    values.push_back(&data);
    texts.push_back(ToText(data));
  }
};

class GlobalVar : public testing::LiveLinks {};

TEST_F(GlobalVar, ValueInputStoresTheValueAloneAndFiresTheEventValueItself) {
  Sink sink;
  THIGlobalVar setter("GvStore");
  setter.onValue = EventLink::To<&Sink::doEvent>(&sink, 0);
  TData value = TData::Integer(1);
  value.next = std::make_unique<TData>(TData::String("rest"));

  setter.doValue(value, 0);

  ASSERT_EQ(sink.values.size(), 1u);
  EXPECT_EQ(sink.values[0], &value);
  ASSERT_TRUE(value.next) << "the fired value keeps its chain";
  TData stored = variables::Get("gvstore");
  EXPECT_EQ(stored.kind, kDataInteger);
  EXPECT_EQ(stored.idata, 1);
  EXPECT_FALSE(stored.next);
}

TEST_F(GlobalVar, ElementsOfOneNameShareTheValueAndReadsAreCopies) {
  THIGlobalVar setter("GvShared");
  THIGlobalVar reader;
  reader.SetName("gvSHARED");
  TData read;
  reader.Value(read, 0);
  EXPECT_TRUE(read.IsEmpty()) << "a new variable is empty";

  TData one = TData::String("/photos");
  setter.doValue(one, 0);
  reader.Value(read, 0);
  EXPECT_EQ(ToText(read), "/photos");

  // Changing the copy just read must not reach the stored value, which the second read confirms.
  read.sdata = "changed";
  TData again;
  reader.Value(again, 0);
  EXPECT_EQ(ToText(again), "/photos");

  variables::Set("GVSHARED", TData::Integer(7));  // as the settings store does
  reader.Value(again, 0);
  EXPECT_EQ(ToInteger(again), 7);
}

class GlobalVarThreading : public testing::LiveLinks {};

TEST_F(GlobalVarThreading, SetterOnAWorkerAndReaderOnTheWindowThread) {
  THIGlobalVar setter("GvClose");
  THIGlobalVar reader("gvclose");
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 20000; ++i) {
      // Odd steps store 1, and the last step is 19999, so the variable must end as 1.
      TData value = i % 2 ? TData::Integer(1) : TData::Integer(0);
      setter.doValue(value, 0);
    }
    done = true;
  });
  int strange = 0;
  while (!done) {
    TData read;
    reader.Value(read, 0);
    // An empty read is accepted because the reader may come before the worker's first store; after
    // that only 0 or 1 can be right.
    if (!read.IsEmpty() && read.idata != 0 && read.idata != 1) ++strange;
  }
  // Joining first guarantees that the final store is complete before it is read below.
  worker.join();
  EXPECT_EQ(strange, 0);
  TData last;
  reader.Value(last, 0);
  EXPECT_EQ(ToInteger(last), 1);
}

}  // namespace
}  // namespace replivo
