// The update element on one thread: what leaves its outputs and in which
// order, how it reads its three data inputs, when it refuses to start, and
// what its counts and doStop reach.
#include "element/replivo_element.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element/replivo_element_testing.h"
#include "element/tests/element_fixture.h"
#include "platform/links/data.h"

namespace replivo::testing {
namespace {

using Lines = std::vector<std::string>;

// A case's own element, set up as the fixture's is, over `source`.
void SetUpOver(THIReplivo& fresh, Recorder& lines, const std::string& source) {
  lines.Attach(fresh);
  fresh.NameWidth = kWide;
  fresh.Source = source;
}

TData NoAnswer() {
  TData data;
  data.kind = kDataNoAnswer;
  return data;
}

TData Chain(std::vector<TData> values) {
  TData head;
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    TData link = std::move(*it);
    if (!head.IsEmpty()) link.next = std::make_unique<TData>(std::move(head));
    head = std::move(link);
  }
  return head;
}

// The end of every pass: onEnd, the emptied from/to text, progress back to 0.
const Lines kPassEnd = {"onEnd 0", "onFileNames \"\"", "onProgress 0"};

Lines Joined(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ElementTest, FirstAndSecondStartFireTheRunInOrder) {
  const std::string source = tree.Path("S");
  const std::string dest = tree.Path("D");
  tree.Write("S/x.txt", "hello");
  element.Source = source;
  element.Dest = dest;

  Start();
  EXPECT_EQ(out.Lines(), Joined({{"onStart 1", "onProgress 0",
                                  FromTo(source + fs::test::Native("/x.txt"), dest + fs::test::Native("/x.txt")),
                                  "onFileProgress 100", "onFileProgress 0",
                                  // Every run waits for its copies to reach the disk before its end.
                                  "onFlush \"" + element.FlushText + "\""},
                                 kPassEnd}));
  EXPECT_EQ(element.FlushText, "Запись данных на диск...");
  EXPECT_EQ(tree.Read("D/x.txt"), "hello");

  // The second start throws the first engine away before anything else
  // leaves the element; the copy is up to date, so nothing is copied (and
  // nothing is flushed).
  out.Clear();
  Start();
  EXPECT_EQ(out.Lines(), Joined({{"onError \"\"", "onStart 1", "onProgress 0",
                                  FromTo(source + fs::test::Native("/x.txt"), dest + fs::test::Native("/x.txt"))},
                                 kPassEnd}));
}

TEST_F(ElementTest, MissingSourceAfterARunLeavesNoEngine) {
  tree.Write("S/x.txt", "hello");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");
  Start();
  ASSERT_EQ(PulledSourceCount().kind, kDataInteger);

  out.Clear();
  const std::string missing = tree.Path("gone");
  element.Source = missing;
  Start();
  EXPECT_EQ(out.Lines(), (Lines{"onError \"\"", "onError \"No folder " + missing + "\""}));

  out.Clear();
  Stop();
  EXPECT_EQ(out.Lines(), Lines{});
  EXPECT_EQ(ToText(PulledSourceCount()), "");
  EXPECT_EQ(ToText(PulledDestCount()), "");
}

// A refused start fires one error line and reads neither Dest nor NameWidth.
TEST_F(ElementTest, RefusesASourceThatIsNoFolder) {
  tree.Write("file.txt", "not a folder");
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"empty text", ""},
      {"missing folder", tree.Path("missing")},
      {"a file", tree.Path("file.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THIReplivo fresh;
    Recorder lines;
    lines.Attach(fresh);
    Provider dest{TData::String(tree.Path("D"))};
    Provider width{TData::Integer(5)};
    fresh.Source = c.source;
    fresh.DestLink = dest.Link();
    fresh.NameWidthLink = width.Link();

    TData nothing;
    fresh.doStart(nothing, 0);
    EXPECT_EQ(lines.Lines(), Lines{"onError \"No folder " + c.source + "\""});
    EXPECT_EQ(dest.pulls, 0);
    EXPECT_EQ(width.pulls, 0);
    EXPECT_TRUE(tree.Entries("").count("D/") == 0) << "no engine created the destination";

    fresh.doStop(nothing, 1);
    TData sentinel = TData::String("untouched");
    fresh.SourceCount(sentinel, 0);
    fresh.DestCount(sentinel, 1);
    EXPECT_EQ(lines.Lines().size(), 1u);
    EXPECT_EQ(sentinel.kind, kDataString);
    EXPECT_EQ(sentinel.sdata, "untouched");
  }
}

// An empty destination is refused like a missing source: one error line,
// no engine, nothing written anywhere (it would stand for the root).
TEST_F(ElementTest, RefusesAnEmptyDestination) {
  tree.Write("S/x.txt", "hello");
  const struct {
    const char* name;
    bool after_a_run;
  } cases[] = {{"first start", false}, {"after a run", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THIReplivo fresh;
    Recorder lines;
    SetUpOver(fresh, lines, tree.Path("S"));
    TData nothing;
    if (c.after_a_run) {
      fresh.Dest = tree.Path("D");
      fresh.doStart(nothing, 0);
      lines.Clear();
    }
    Provider dest{TData::String("")};
    fresh.DestLink = dest.Link();
    fresh.doStart(nothing, 0);
    const Lines expected = c.after_a_run ? Lines{"onError \"\"", "onError \"No folder \""}
                                         : Lines{"onError \"No folder \""};
    EXPECT_EQ(lines.Lines(), expected);
    EXPECT_EQ(dest.pulls, 1);
    TData sentinel = TData::String("untouched");
    fresh.SourceCount(sentinel, 0);
    fresh.DestCount(sentinel, 1);
    EXPECT_EQ(sentinel.sdata, "untouched") << "no engine is kept";
    EXPECT_FALSE(fs::test::Exists("/x.txt")) << "nothing copied into the root";
  }
}

// Only the destination's last folder is ever made: one whose parent is
// missing (a stick that is not mounted) is refused like a missing source,
// and nothing is made below its mount point.
TEST_F(ElementTest, RefusesADestinationWhoseParentIsMissing) {
  tree.Write("S/x.txt", "x");
  tree.Write("media/file.txt", "not a folder");
  const struct {
    const char* name;
    std::string dest;
    bool copied;
  } cases[] = {
      {"stick not mounted", tree.Path("media/stick/Photos"), false},
      {"with its separator", tree.Path("media/stick/Photos/"), false},
      {"a file for a parent", tree.Path("media/file.txt/Photos"), false},
      {"parent there: the last folder is made", tree.Path("media/Photos"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THIReplivo fresh;
    Recorder lines;
    SetUpOver(fresh, lines, tree.Path("S"));
    fresh.Dest = c.dest;
    TData nothing;
    fresh.doStart(nothing, 0);
    if (c.copied) {
      EXPECT_EQ(tree.Entries("media/Photos"), std::set<std::string>{"x.txt"});
    } else {
      EXPECT_EQ(lines.Lines(), Lines{"onError \"No folder " + c.dest + "\""});
      EXPECT_FALSE(THIReplivoTesting::Preparing(fresh));
      EXPECT_EQ(tree.Entries("media"), std::set<std::string>{"file.txt"}) << "nothing made below the mount point";
    }
  }
}

// Every refusal ends the start's preparing, as a start that ran does: a
// doStop that comes afterwards finds no start left to call off.
TEST_F(ElementTest, ARefusedStartIsPreparingNoLonger) {
  tree.Write("S/x.txt", "x");
  tree.Write("file.txt", "not a folder");
  const struct {
    const char* name;
    std::string source;
    std::string dest;
  } cases[] = {
      {"missing source", tree.Path("missing"), tree.Path("D")},
      {"a file as source", tree.Path("file.txt"), tree.Path("D")},
      {"empty destination", tree.Path("S"), ""},
      {"a run", tree.Path("S"), tree.Path("D")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THIReplivo fresh;
    fresh.NameWidth = kWide;
    fresh.Source = c.source;
    fresh.Dest = c.dest;
    TData nothing;
    fresh.doStart(nothing, 0);
    EXPECT_FALSE(THIReplivoTesting::Preparing(fresh));
  }
}

// Which folder a start copies from, by the text rule: a bound provider's
// answer wins unless it is a no-answer, even when it is empty.
TEST_F(ElementTest, SourceFollowsTheTextRule) {
  const std::string first = tree.Path("S1");
  const std::string second = tree.Path("S2");
  tree.Write("S1/one.txt", "1");
  tree.Write("S2/two.txt", "2");

  enum Answer { kUnbound, kEmpty, kNoAnswer, kSecond, kSeven };
  const struct {
    const char* name;
    Answer answer;
    bool property_set;
    std::string copies;   // the file the start copies, or
    std::string refused;  // the path it refuses
  } cases[] = {
      {"unbound, property", kUnbound, true, "one.txt", ""},
      {"answer beats property", kSecond, true, "two.txt", ""},
      {"empty answer beats property", kEmpty, true, "", ""},
      {"no-answer falls back to property", kNoAnswer, true, "one.txt", ""},
      {"integer answer as text", kSeven, true, "", "7"},
      {"unbound, no property, empty start value", kUnbound, false, "", ""},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THIReplivo fresh;
    Recorder lines;
    lines.Attach(fresh);
    Provider source;
    switch (c.answer) {
      case kUnbound: break;
      case kEmpty: break;
      case kNoAnswer: source.answer = NoAnswer(); break;
      case kSecond: source.answer = TData::String(second); break;
      case kSeven: source.answer = TData::Integer(7); break;
    }
    if (c.answer != kUnbound) fresh.SourceLink = source.Link();
    if (c.property_set) fresh.Source = first;
    const std::string dest = "D" + std::to_string(run++);
    fresh.Dest = tree.Path(dest);

    TData nothing;
    fresh.doStart(nothing, 0);
    if (c.copies.empty()) {
      EXPECT_EQ(lines.Lines(), Lines{"onError \"No folder " + c.refused + "\""});
    } else {
      EXPECT_EQ(tree.Entries(dest), std::set<std::string>{c.copies});
    }
    EXPECT_EQ(source.pulls, c.answer == kUnbound ? 0 : 1);
  }
}

// NameWidth by the integer rule, seen in the from/to text: the wide width
// leaves the paths whole, width 0 cuts them down to the bare names.
TEST_F(ElementTest, NameWidthFollowsTheIntegerRule) {
  const std::string source = tree.Path("S");
  tree.Write("S/a.txt", "a");

  enum Answer { kUnbound, kEmpty, kNoAnswer, kWideInteger, kWideText };
  const struct {
    const char* name;
    Answer answer;
    std::int32_t property;
    bool whole;
  } cases[] = {
      {"unbound, property", kUnbound, kWide, true},
      {"unbound, property 0", kUnbound, 0, false},
      {"answer beats property 0", kWideInteger, 0, true},
      {"empty answer beats property", kEmpty, kWide, false},
      {"no-answer falls back to property", kNoAnswer, kWide, true},
      {"text answer as integer", kWideText, 0, true},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THIReplivo fresh;
    Recorder lines;
    lines.Attach(fresh);
    Provider width;
    switch (c.answer) {
      case kUnbound: break;
      case kEmpty: break;
      case kNoAnswer: width.answer = NoAnswer(); break;
      case kWideInteger: width.answer = TData::Integer(kWide); break;
      case kWideText: width.answer = TData::String(std::to_string(kWide)); break;
    }
    if (c.answer != kUnbound) fresh.NameWidthLink = width.Link();
    fresh.NameWidth = c.property;
    fresh.Source = source;
    const std::string dest = tree.Path("D" + std::to_string(run++));
    fresh.Dest = dest;

    TData nothing;
    fresh.doStart(nothing, 0);
    const std::string names =
        c.whole ? FromTo(source + fs::test::Native("/a.txt"), dest + fs::test::Native("/a.txt")) : FromTo("a.txt", "a.txt");
    const Lines all = lines.Lines();
    EXPECT_NE(std::find(all.begin(), all.end(), names), all.end());
  }
}

// One start value carrying a chain feeds the inputs that have neither a link
// nor a property, in the order Source, Dest, NameWidth.
TEST_F(ElementTest, StartValueChainFeedsTheUnsetInputsInOrder) {
  const std::string source = tree.Path("S");
  tree.Write("S/a.txt", "a");

  {
    SCOPED_TRACE("all three from the chain");
    THIReplivo fresh;
    Recorder lines;
    lines.Attach(fresh);
    const std::string dest = tree.Path("D1");
    TData chain = Chain({TData::String(source), TData::String(dest), TData::Integer(kWide)});
    fresh.doStart(chain, 0);
    EXPECT_EQ(tree.Entries("D1"), std::set<std::string>{"a.txt"});
    const Lines all = lines.Lines();
    EXPECT_NE(std::find(all.begin(), all.end(), FromTo(source + fs::test::Native("/a.txt"), dest + fs::test::Native("/a.txt"))),
              all.end());
  }
  {
    SCOPED_TRACE("Source from its property: the chain starts at Dest");
    THIReplivo fresh;
    Recorder lines;
    lines.Attach(fresh);
    fresh.Source = source;
    const std::string dest = tree.Path("D2");
    TData chain = Chain({TData::String(dest), TData::Integer(kWide)});
    fresh.doStart(chain, 0);
    EXPECT_EQ(tree.Entries("D2"), std::set<std::string>{"a.txt"});
    const Lines all = lines.Lines();
    EXPECT_NE(std::find(all.begin(), all.end(), FromTo(source + fs::test::Native("/a.txt"), dest + fs::test::Native("/a.txt"))),
              all.end());
  }
}

TEST_F(ElementTest, StopBeforeAnyStartDoesNothing) {
  Stop();
  EXPECT_EQ(out.Lines(), Lines{});
}

TEST_F(ElementTest, CountsAreTheFilesOfTheLastScan) {
  TData sentinel = TData::String("untouched");
  element.SourceCount(sentinel, 0);
  element.DestCount(sentinel, 1);
  EXPECT_EQ(sentinel.kind, kDataString) << "no engine: the requester's value stays as it was";
  EXPECT_EQ(sentinel.sdata, "untouched");
  EXPECT_TRUE(PulledSourceCount().IsEmpty());
  EXPECT_TRUE(PulledDestCount().IsEmpty());

  tree.Write("S/a.txt", "a");
  tree.Write("S/sub/b.txt", "b");
  tree.Write("S/sub/deeper/c.txt", "c");
  tree.MakeFolder("S/empty");
  tree.Write("D/old.txt", "old");
  tree.MakeFolder("D/folder/inner");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");

  Start();
  // The destination was scanned before the pass copied into it; its count
  // adds the three files the pass copied.
  const TData source_count = PulledSourceCount();
  const TData dest_count = PulledDestCount();
  EXPECT_EQ(source_count.kind, kDataInteger);
  EXPECT_EQ(source_count.idata, 3);
  EXPECT_EQ(dest_count.kind, kDataInteger);
  EXPECT_EQ(dest_count.idata, 1 + 3);

  Stop();
  EXPECT_EQ(PulledSourceCount().idata, 3);
  EXPECT_EQ(PulledDestCount().idata, 4);

  Start();
  EXPECT_EQ(PulledSourceCount().idata, 3);
  EXPECT_EQ(PulledDestCount().idata, 4);
}

TEST_F(ElementTest, StopAfterARunStillReachesTheKeptEngine) {
  tree.Write("S/a.txt", "a");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");
  Start();

  out.Clear();
  Stop();
  EXPECT_EQ(out.Lines(), Lines{"onEnd 0"});
}

// Once the program's teardown has ended the element, a start that still
// comes copies nothing and creates nothing; an engine whose run is over is
// left alone by the shutdown itself.
TEST_F(ElementTest, NothingIsCopiedAfterShutdown) {
  for (const bool run_first : {false, true}) {
    SCOPED_TRACE(run_first ? "after a completed run" : "before any start");
    fs::test::TempFolder folders;
    THIReplivo fresh;
    Recorder lines;
    lines.Attach(fresh);
    fresh.NameWidth = kWide;
    folders.Write("S/a.txt", "a");
    fresh.Source = folders.Path("S");
    fresh.Dest = folders.Path("D");
    TData nothing;
    if (run_first) {
      fresh.doStart(nothing, 0);
      ASSERT_EQ(folders.Entries("D"), std::set<std::string>{"a.txt"});
      folders.Write("S/b.txt", "b");
      folders.Write("S/sub/c.txt", "c");
    }

    lines.Clear();
    fresh.Shutdown();
    EXPECT_EQ(lines.Lines(), Lines{}) << "no run to stop";

    fresh.doStart(nothing, 0);
    const Lines stopped_run = {"onEnd 0", "onStart 1", "onEnd 0", "onFileNames \"\"",
                               "onProgress 0"};
    EXPECT_EQ(lines.Lines(), run_first ? Joined({{"onError \"\""}, stopped_run}) : stopped_run);
    if (run_first) {
      EXPECT_EQ(folders.Entries("D"), std::set<std::string>{"a.txt"});
    } else {
      EXPECT_EQ(folders.Entries("").count("D/"), 0u) << "not even the destination root";
    }
    TData count;
    fresh.SourceCount(count, 0);
    EXPECT_EQ(count.kind, kDataInteger);
    EXPECT_EQ(count.idata, 0) << "the scan opened no folder";
  }
}

// A run whose starter says it was stopped before it began (the thread
// element's Stopped) does nothing at all: no line, no folder, and the last
// run's engine stays the one that a stop reaches.
TEST_F(ElementTest, ARunCalledOffByItsStarterDoesNothing) {
  Provider starter{TData::Integer(0)};  // its Stopped
  element.StoppedLink = starter.Link();
  tree.Write("S/a.txt", "a");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");
  Start();
  ASSERT_EQ(tree.Entries("D"), std::set<std::string>{"a.txt"});

  tree.Write("S/b.txt", "b");
  starter.answer = TData::Integer(1);
  out.Clear();
  Start();
  EXPECT_EQ(out.Lines(), Lines{});
  EXPECT_EQ(tree.Entries("D"), std::set<std::string>{"a.txt"});
  Stop();
  EXPECT_EQ(out.Lines(), Lines{"onEnd 0"}) << "the completed run's engine is still there";

  starter.answer = TData::Integer(0);
  out.Clear();
  Start();
  EXPECT_EQ(tree.Entries("D"), (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST_F(ElementTest, DestroyingTheElementWithAnEngineFiresNothing) {
  tree.Write("S/a.txt", "a");
  auto doomed = std::make_unique<THIReplivo>();
  Recorder lines;
  lines.Attach(*doomed);
  doomed->Source = tree.Path("S");
  doomed->Dest = tree.Path("D");
  TData nothing;
  doomed->doStart(nothing, 0);
  ASSERT_FALSE(lines.Lines().empty());

  lines.Clear();
  doomed.reset();
  EXPECT_EQ(lines.Lines(), Lines{});
}

}  // namespace
}  // namespace replivo::testing
