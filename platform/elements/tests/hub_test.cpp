#include "platform/elements/hub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/links/tests/live_links.h"

namespace replivo {
namespace {

// Records what it receives, then spoils its copy the way a consumer that
// uses up a chain would.
struct Consumer {
  std::string name;
  std::vector<std::string>* log;
  EventLink then;  // fired from inside, to show that it ends before the next output

  void doEvent(TData& data, std::uint16_t) {
    std::string seen = name + ":" + ToText(data);
    for (const TData* next = data.next.get(); next; next = next->next.get()) seen += "," + ToText(*next);
    log->push_back(seen);
    data.sdata = "spoilt";
    data.next.reset();
    FireEmpty(then);
  }
};

class Hub : public testing::LiveLinks {};

TEST_F(Hub, FiresEachOutputInOrderWithItsOwnCopy) {
  std::vector<std::string> log;
  Consumer nested{"nested", &log, {}};
  Consumer first{"1", &log, EventLink::To<&Consumer::doEvent>(&nested, 0)};
  Consumer third{"3", &log, {}};
  THIHub hub(3);
  hub.Output(1) = EventLink::To<&Consumer::doEvent>(&first, 0);
  hub.Output(3) = EventLink::To<&Consumer::doEvent>(&third, 0);  // output 2 left unbound

  TData value = TData::String("v");
  value.next = std::make_unique<TData>(TData::Integer(2));
  hub.doEvent(value, 0);

  EXPECT_EQ(log, (std::vector<std::string>{"1:v,2", "nested:", "3:v,2"}));
  EXPECT_EQ(value.sdata, "v") << "the event value itself is not touched";
  ASSERT_TRUE(value.next);
  EXPECT_EQ(hub.onEvent.size(), 3u);
  EXPECT_EQ(&hub.Output(1), &hub.onEvent[0]);
}

}  // namespace
}  // namespace replivo
