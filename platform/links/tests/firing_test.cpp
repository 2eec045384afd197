/*
 * Checks firing and pulling through links bound to small test elements. Recorder targets append
 * each call to a log owned by the test, and Provider counts its pulls, so a test can tell both
 * what was delivered and that nothing was. Tests on the LiveLinks fixture run with the switch on;
 * the switch test works without it and sets the switch itself. The log has no lock, so the
 * threading test reads it only after joining its worker.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/links/data.h"
#include "platform/links/tests/live_links.h"
#include "platform/links/tests/recorder.h"

namespace replivo {
namespace {

using testing::Call;
using testing::Provider;
using testing::Recorder;

// Adds nothing to the fixture; the derived class gives these tests a suite name of their own.
class Firing : public testing::LiveLinks {};

TEST_F(Firing, CallsTheTargetAtOnceWithTheValueAndTheIndex) {
  std::vector<Call> log;
  Recorder target{"target", &log, {}};
  TData value = TData::String("x");

  Fire(EventLink::To<&Recorder::doEvent>(&target, 3), value);

  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "x");
  EXPECT_EQ(log[0].index, 3);
  EXPECT_EQ(log[0].value, &value);  // the fired object itself, not a copy
}

TEST_F(Firing, UnboundLinkDoesNothing) {
  TData value = TData::Integer(1);
  Fire(EventLink(), value);
  FireInteger(EventLink(), 1);
  EXPECT_EQ(value.kind, kDataInteger);
  EXPECT_EQ(Pull(EventLink()).kind, kDataEmpty);
}

// Each recorder logs before it marks the value, so the log shows the kind as it arrived. Here kind
// 1 becomes 1 | 128 = 129 in the first target, Fire takes it back to 1 and calls the second, and
// so on until the third, which has no forward link and leaves the value unmarked.
TEST_F(Firing, ForwardingRequestsFireTheForwardLinksInTurnWithTheSameValue) {
  std::vector<Call> log;
  // Built from the last target to the first, since each link needs the address of the element it
  // leads to.
  Recorder third{"third", &log, {}};
  Recorder second{"second", &log, EventLink::To<&Recorder::doEvent>(&third, 2)};
  Recorder first{"first", &log, EventLink::To<&Recorder::doEvent>(&second, 1)};
  TData value = TData::Integer(5);

  Fire(EventLink::To<&Recorder::doEvent>(&first, 0), value);

  ASSERT_EQ(log.size(), 3u);
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].who, std::vector<std::string>({"first", "second", "third"})[i]);
    EXPECT_EQ(log[i].index, i);
    EXPECT_EQ(log[i].value, &value);
    EXPECT_EQ(log[i].kind, kDataInteger) << "each target sees the value without the mark";
    EXPECT_EQ(log[i].text, "5");
  }
  EXPECT_EQ(value.kind, kDataInteger);
}

TEST_F(Firing, ForwardingRequestWithoutForwardLinkOnlyDropsTheMark) {
  std::vector<Call> log;
  Recorder target{"target", &log, {}};
  // Sets the mark but leaves ldata unbound, which Recorder cannot do: it marks a value only when
  // it has a link to forward to.
  struct Marker {
    void doEvent(TData& data, std::uint16_t) { data.kind |= kDataForward; }
  } marker;
  TData value = TData::String("s");

  Fire(EventLink::To<&Marker::doEvent>(&marker, 0), value);

  EXPECT_EQ(value.kind, kDataString);
  EXPECT_TRUE(log.empty());
}

TEST_F(Firing, FreshValueHelpersFireValuesOfTheirKind) {
  std::vector<Call> log;
  Recorder target{"target", &log, {}};
  const EventLink link = EventLink::To<&Recorder::doEvent>(&target, 0);

  FireEmpty(link);
  FireInteger(link, -4);
  FireString(link, "text");

  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, kDataEmpty);
  EXPECT_EQ(log[1].kind, kDataInteger);
  EXPECT_EQ(log[1].text, "-4");
  EXPECT_EQ(log[2].kind, kDataString);
  EXPECT_EQ(log[2].text, "text");
}

TEST_F(Firing, PullHandsAnEmptyValueToTheProvider) {
  Provider provider{TData::Integer(12)};
  TData answer = Pull(EventLink::To<&Provider::Value>(&provider, 4));
  EXPECT_EQ(provider.pulls, 1);
  EXPECT_TRUE(provider.handed_empty);
  EXPECT_EQ(provider.last_index, 4);
  EXPECT_EQ(answer.kind, kDataInteger);
  EXPECT_EQ(answer.idata, 12);
}

// Uses plain TEST because the fixture would turn the switch on before the first check. That check
// also relies on any test run earlier in the process having turned the switch off again.
TEST(LinkSwitch, OffUntilTurnedOnAndWhileOffFiringAndPullingDoNothing) {
  EXPECT_FALSE(LinksLive()) << "the switch starts off";
  std::vector<Call> log;
  Recorder target{"target", &log, {}};
  Provider provider{TData::String("value")};
  const EventLink fire = EventLink::To<&Recorder::doEvent>(&target, 0);
  const EventLink pull = EventLink::To<&Provider::Value>(&provider, 0);

  TData value = TData::Integer(1);
  Fire(fire, value);
  FireString(fire, "x");
  TData pulled = Pull(pull);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(provider.pulls, 0);
  EXPECT_TRUE(pulled.IsEmpty());

  SetLinksLive(true);
  Fire(fire, value);
  pulled = Pull(pull);
  // The switch is process-wide, so it goes off before the results are checked, both for the last
  // step below and for later tests.
  SetLinksLive(false);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(ToText(pulled), "value");

  Fire(fire, value);
  EXPECT_EQ(log.size(), 1u) << "off again";
}

class FiringThreading : public testing::LiveLinks {};

TEST_F(FiringThreading, TargetRunsOnTheFiringThread) {
  std::vector<Call> log;
  Recorder target{"target", &log, {}};
  std::thread::id worker_id;
  std::thread worker([&] {
    worker_id = std::this_thread::get_id();
    FireEmpty(EventLink::To<&Recorder::doEvent>(&target, 0));
  });
  // The join makes the worker's writes to worker_id and the log visible here; reading either
  // before it would be a data race.
  worker.join();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].thread, worker_id);
}

}  // namespace
}  // namespace replivo
