// The two walks of the inventory on several threads: the source walk's list
// and its unread folders, and the destination's count, are those of one
// thread on every kind of tree; a stop, or a listing cancelled by the file
// system, ends a walk without opening another folder; and the destination
// is counted beside the source walk.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/inventory.h"
#include "engine/tests/cut_short_search.h"
#include "engine/update_core.h"
#include "platform/fs/file_system_wrapper.h"
#include "platform/fs/testing/memory_file_system.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo {
namespace {

using fs::test::MemoryFileSystem;
using fs::test::Native;
using fs::test::TempFolder;
using fs::test::WriteFile;
using Verb = MemoryFileSystem::Verb;
using test::CutShortSearch;

constexpr auto kGiveUp = std::chrono::seconds(60);

// The memory disk with what it lacks for the walks' stories: links to
// folders (the test makes the link's name as an empty folder; a search of a
// path through it lists the target, whose identity it has), listings cut
// short by an error, and a note of every folder searched. The threads of a
// walk call it at once; nothing changes once a walk runs.
class WalkDisk final : public fs::FileSystemWrapper {
 public:
  explicit WalkDisk(MemoryFileSystem& memory) : FileSystemWrapper(memory) {}

  std::map<std::string, std::string> links;  // path -> target, both without a trailing separator
  std::map<std::string, int> cut_short;      // folder as the walk spells it -> code after its entries

  std::multiset<std::string> Searched() const {
    std::lock_guard lock(mutex_);
    return searched_;
  }
  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    {
      std::lock_guard lock(mutex_);
      searched_.insert(folder);
    }
    // Many threads ask at once: let them overtake each other.
    std::this_thread::yield();
    std::unique_ptr<fs::DirectorySearch> inner = target().OpenSearch(Resolved(folder), error);
    const auto cut = cut_short.find(folder);
    if (!inner || cut == cut_short.end()) return inner;
    return std::make_unique<CutShortSearch>(std::move(inner), cut->second);
  }

 private:
  std::string Resolved(std::string path) const {
    for (bool changed = true; changed;) {
      changed = false;
      for (const auto& [link, to] : links) {
        const std::string through = link + fs::kSeparator;
        if (path.compare(0, through.size(), through) == 0) {
          path = to + fs::kSeparator + path.substr(through.size());
          changed = true;
        }
      }
    }
    return path;
  }

  mutable std::mutex mutex_;
  std::multiset<std::string> searched_;
};

struct WalkResult {
  std::vector<std::string> files;
  std::vector<UnreadFolder> unread;
  bool begun = false;
};

WalkResult Walk(fs::FileSystem& disk, const std::string& root, SourceWalkRules rules) {
  std::atomic<bool> stopped{false};
  SourceWalk walk(disk, stopped, std::move(rules));
  PathList list;
  WalkResult result;
  result.begun = walk.Begin(root, list, result.unread);
  if (result.begun) walk.Finish(list, result.unread);
  for (std::size_t i = 0; i < list.Count(); ++i) result.files.push_back(list.At(i));
  return result;
}

// Walk order without the walk: paths below one root, compared name by name.
std::vector<std::string> InWalkOrder(std::vector<std::string> relative) {
  const auto names = [](const std::string& path) {
    std::vector<std::string> parts(1);
    for (const char c : path) {
      if (c == '/') {
        parts.emplace_back();
      } else {
        parts.back().push_back(c);
      }
    }
    return parts;
  };
  std::sort(relative.begin(), relative.end(),
            [&](const std::string& a, const std::string& b) { return names(a) < names(b); });
  return relative;
}

std::vector<std::string> UnderSrc(const std::vector<std::string>& relative) {
  std::vector<std::string> paths;
  for (const std::string& path : relative) paths.push_back(Native("/src/" + path));
  return paths;
}

// One tree of the table: what is made, the rules, and what a walk of one
// thread gives.
struct TreeCase {
  const char* what;
  // Makes the tree below /src and says what is to be found.
  std::function<void(MemoryFileSystem&, WalkDisk&, TreeCase&)> make;
  std::vector<std::string> listed;  // relative to /src, in walk order
  std::vector<UnreadFolder> unread;  // relative to /src
  std::size_t counted = 0;           // files the count finds
  std::function<bool(std::string_view, bool)> exclude;
  std::string left_out;  // relative to /src: the folder whose identity is left out
  std::vector<std::string> never_searched;  // relative to /src, with the separator
};

// Files written in an order that is not the walk's, so that the walk has to
// sort what the memory disk hands out in the order things were made.
void AddAll(MemoryFileSystem& memory, std::vector<std::string> relative) {
  std::reverse(relative.begin(), relative.end());
  for (const std::string& path : relative) memory.AddFile(Native("/src/" + path), "x");
}

std::vector<TreeCase> Trees() {
  std::vector<TreeCase> trees;
  TreeCase* c = nullptr;
  const auto add = [&](const char* what) {
    c = &trees.emplace_back();
    c->what = what;
  };

  add("deep");
  c->make = [](MemoryFileSystem& memory, WalkDisk&, TreeCase& tree) {
    // 150 levels, a file at each and a second folder beside the path.
    std::string folder;
    for (int level = 0; level < 150; ++level) {
      tree.listed.push_back(folder + "f" + std::to_string(level));
      tree.listed.push_back(folder + "side/s");
      folder += "d/";
    }
    tree.listed = InWalkOrder(tree.listed);
    tree.counted = tree.listed.size();
    AddAll(memory, tree.listed);
  };

  add("wide");
  c->make = [](MemoryFileSystem& memory, WalkDisk&, TreeCase& tree) {
    // 60 folders of 5 sub-folders of 5 files, and names whose byte order is
    // not a person's: capitals first, "a" before "a.b" before "a_b", a byte
    // above 0x7f last.
    const std::vector<std::string> names = {"a", "B", "a.b", "a_b", "\xc3\xa9"};
    for (int top = 0; top < 60; ++top) {
      const std::string folder = "t" + std::to_string(top * 7 % 60) + "/";
      tree.listed.push_back(folder + "own.txt");
      for (const std::string& sub : names) {
        for (const std::string& file : names) tree.listed.push_back(folder + sub + "/" + file);
      }
    }
    for (const std::string& file : names) tree.listed.push_back(file + ".top");
    tree.listed = InWalkOrder(tree.listed);
    tree.counted = tree.listed.size();
    AddAll(memory, tree.listed);
  };

  add("unreadable_folders");
  c->make = [](MemoryFileSystem& memory, WalkDisk& disk, TreeCase&) {
    AddAll(memory, {"a.txt", "b/b1.txt", "b/c/c1.txt", "b/c/d/d1.txt", "e/e1.txt", "f.txt", "g/g1.txt", "g/h/h1.txt"});
    memory.Fail(Verb::kOpenSearch, Native("/src/b/c"), EACCES);
    memory.Fail(Verb::kOpenSearch, Native("/src/e"), EIO);
    // Its entries are listed, and its failure recorded too.
    disk.cut_short[Native("/src/g/")] = EIO;
  };
  c->listed = {"a.txt", "b/b1.txt", "f.txt", "g/g1.txt", "g/h/h1.txt"};
  c->unread = {{"b/c", EACCES}, {"e", EIO}, {"g", EIO}};
  c->counted = 5;

  add("excluded_folders_and_files");
  c->make = [](MemoryFileSystem& memory, WalkDisk&, TreeCase&) {
    AddAll(memory, {"a.txt", "a.tmp", "skip/s.txt", "b/skip/deep/s.txt", "b/b.txt", "b/b.tmp", "c/skip", "c/c.txt"});
  };
  // A folder named skip at any depth, the file a.txt at the top, any .tmp file.
  c->exclude = [](std::string_view relative, bool is_folder) {
    const std::string_view name = relative.substr(relative.find_last_of(fs::kSeparator) + 1);
    return (is_folder && name == "skip") || relative == "a.txt" || name.ends_with(".tmp");
  };
  c->listed = {"b/b.txt", "c/c.txt", "c/skip"};
  c->never_searched = {"skip/", "b/skip/"};
  c->counted = 8;  // the count leaves nothing out

  add("links_to_ancestors");
  c->make = [](MemoryFileSystem& memory, WalkDisk& disk, TreeCase&) {
    AddAll(memory, {"a/x.txt", "a/b/y.txt"});
    for (const char* link : {"a/b/up", "a/self", "twin"}) memory.AddFolder(Native("/src/") + link);
    disk.links[Native("/src/a/b/up")] = Native("/src/a");  // back to an ancestor
    disk.links[Native("/src/a/self")] = Native("/src/a");  // to the folder it is in
    disk.links[Native("/src/twin")] = Native("/src/a/b");  // a second way in: walked
  };
  // Through twin, up leads to a, which is not on twin's path: walked once,
  // up to a/b, which twin is.
  c->listed = {"a/b/y.txt", "a/x.txt", "twin/up/x.txt", "twin/y.txt"};
  c->counted = 4;

  add("destination_inside");
  c->make = [](MemoryFileSystem& memory, WalkDisk&, TreeCase&) {
    AddAll(memory, {"a.txt", "backup/a.txt", "sub/backup/b.txt", "sub/b.txt"});
  };
  c->left_out = "backup";
  c->listed = {"a.txt", "sub/b.txt", "sub/backup/b.txt"};
  c->counted = 4;  // the count leaves nothing out
  return trees;
}

class WalkThreading : public ::testing::TestWithParam<int> {};

TEST_P(WalkThreading, ListsAndCountsEveryTreeAsOneThreadDoes) {
  const int threads = GetParam();
  for (TreeCase c : Trees()) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem memory;
    WalkDisk disk(memory);
    c.make(memory, disk, c);
    SourceWalkRules rules;
    rules.threads = threads;
    rules.exclude = c.exclude;
    if (!c.left_out.empty()) {
      int error = 0;
      rules.left_out = memory.OpenSearch(Native("/src/" + c.left_out), error)->Id();
    }
    const WalkResult result = Walk(disk, Native("/src"), rules);
    ASSERT_TRUE(result.begun);
    EXPECT_EQ(result.files, UnderSrc(c.listed));
    std::vector<UnreadFolder> unread;
    for (const auto& [folder, code] : c.unread) unread.emplace_back(Native("/src/" + folder), code);
    EXPECT_EQ(result.unread, unread);
    const std::multiset<std::string> searched = disk.Searched();
    for (const std::string& folder : c.never_searched) {
      EXPECT_EQ(searched.count(Native("/src/" + folder)), 0u) << folder << " was opened";
    }
    // Each folder opened once: the walk and the folders it left alone.
    EXPECT_EQ(std::set<std::string>(searched.begin(), searched.end()).size(), searched.size());

    EXPECT_EQ(CountFiles(disk, Native("/src"), nullptr, threads), std::optional<std::size_t>(c.counted));
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, WalkThreading, ::testing::Values(1, 2, 8),
                         [](const auto& info) { return std::to_string(info.param) + "_threads"; });

// Holds every search but the root's until the test lets it go, noting
// which thread waits with which folder, so that a test stops a walk while
// each of its threads is in a listing of its own. A folder may be cut short
// with fs::kCancelledCode once let go; the walk has seen the refusal when
// it closes that listing.
class HeldListings final : public fs::FileSystemWrapper {
 public:
  struct Held {
    std::string folder;
    std::thread::id thread;
  };

  HeldListings(fs::FileSystem& target, std::string root) : FileSystemWrapper(target), root_(std::move(root)) {}

  // Waits until `ready` holds for the searches held now; false after a minute.
  bool WaitUntil(const std::function<bool(const std::vector<Held>&)>& ready) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGiveUp, [&] { return ready(held_); });
  }
  bool WaitClosed() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGiveUp, [&] { return closed_; });
  }
  void CancelAtItsEnd(std::string folder) {
    std::lock_guard lock(mutex_);
    cancelled_ = std::move(folder);
  }
  void Release(const std::string& folder) {
    std::lock_guard lock(mutex_);
    released_.insert(folder);
    changed_.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard lock(mutex_);
    all_released_ = true;
    changed_.notify_all();
  }
  int Searches() const {
    std::lock_guard lock(mutex_);
    return searches_;
  }

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    bool cancel = false;
    {
      std::unique_lock lock(mutex_);
      ++searches_;
      if (folder != root_) {
        held_.push_back(Held{folder, std::this_thread::get_id()});
        changed_.notify_all();
        changed_.wait_for(lock, kGiveUp, [&] { return all_released_ || released_.count(folder) != 0; });
        std::erase_if(held_, [&](const Held& held) { return held.folder == folder; });
        cancel = folder == cancelled_;
      }
    }
    std::unique_ptr<fs::DirectorySearch> inner = target().OpenSearch(folder, error);
    if (!inner || !cancel) return inner;
    return std::make_unique<CutShortSearch>(std::move(inner), fs::kCancelledCode, [this] {
      std::lock_guard lock(mutex_);
      closed_ = true;
      changed_.notify_all();
    });
  }

 private:
  const std::string root_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Held> held_;
  std::set<std::string> released_;
  bool all_released_ = false;
  std::string cancelled_;
  bool closed_ = false;
  int searches_ = 0;
};

// /src/a.txt, 64 folders f10 to f73 of two files and a sub-folder each,
// /src/z.txt: many more folders than threads.
void MakeBigTree(MemoryFileSystem& memory) {
  memory.AddFile(Native("/src/a.txt"), "a");
  memory.AddFile(Native("/src/z.txt"), "z");
  for (int i = 10; i < 74; ++i) {
    const std::string folder = Native("/src/f" + std::to_string(i) + "/");
    memory.AddFile(folder + "1.txt", "1");
    memory.AddFile(folder + "2.txt", "2");
    memory.AddFile(folder + Native("g/3.txt"), "3");
  }
}

std::vector<std::string> AllOf(const PathList& list) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < list.Count(); ++i) paths.push_back(list.At(i));
  return paths;
}

// A walk of /src begun here and finished on a thread of its own, while the
// test holds its listings.
struct WalkOnAThread {
  WalkOnAThread(fs::FileSystem& disk, int threads) : walk(disk, stopped, RulesFor(threads)) {}
  ~WalkOnAThread() { Join(); }
  static SourceWalkRules RulesFor(int threads) {
    SourceWalkRules rules;
    rules.threads = threads;
    return rules;
  }
  bool Begin() {
    if (!walk.Begin(Native("/src"), files, unread)) return false;
    finisher = std::thread([this] { walk.Finish(files, unread); });
    return true;
  }
  void Join() {
    if (finisher.joinable()) finisher.join();
  }

  std::atomic<bool> stopped{false};
  SourceWalk walk;
  PathList files;
  std::vector<UnreadFolder> unread;
  std::thread finisher;
};

class EndThreading : public ::testing::TestWithParam<int> {};

TEST_P(EndThreading, AStopEndsTheSourceWalkWithoutOpeningAnotherFolder) {
  const int threads = GetParam();
  MemoryFileSystem memory;
  MakeBigTree(memory);
  HeldListings disk(memory, Native("/src/"));
  WalkOnAThread walk(disk, threads);
  ASSERT_TRUE(walk.Begin());
  // Every thread of the walk in a listing, so that none is about to open one.
  const bool all_held = disk.WaitUntil([&](const auto& held) { return static_cast<int>(held.size()) == threads; });
  const int searches = disk.Searches();
  walk.stopped = true;
  disk.ReleaseAll();
  walk.Join();
  ASSERT_TRUE(all_held);
  EXPECT_EQ(disk.Searches(), searches) << "a folder was opened after the stop";
  EXPECT_EQ(AllOf(walk.files), std::vector<std::string>{Native("/src/a.txt")}) << "nothing past the stop is listed";
  EXPECT_TRUE(walk.unread.empty());
}

TEST_P(EndThreading, ACancelledListingEndsTheSourceWalkWithoutOpeningAnotherFolder) {
  const int threads = GetParam();
  MemoryFileSystem memory;
  MakeBigTree(memory);
  // Refused once let go; being past the cancelled folder, never recorded.
  memory.Fail(Verb::kOpenSearch, Native("/src/f11"), EACCES);
  HeldListings disk(memory, Native("/src/"));
  const std::string first = Native("/src/f10/");  // the first folder in walk order, always taken first
  disk.CancelAtItsEnd(first);
  WalkOnAThread walk(disk, threads);
  ASSERT_TRUE(walk.Begin());
  const bool all_held = disk.WaitUntil([&](const auto& held) {
    return static_cast<int>(held.size()) == threads &&
           std::any_of(held.begin(), held.end(), [&](const auto& h) { return h.folder == first; });
  });
  const int searches = disk.Searches();
  disk.Release(first);
  const bool closed = disk.WaitClosed();
  disk.ReleaseAll();
  walk.Join();
  ASSERT_TRUE(all_held);
  ASSERT_TRUE(closed);
  EXPECT_EQ(disk.Searches(), searches) << "a folder was opened after the refusal";
  EXPECT_EQ(AllOf(walk.files), std::vector<std::string>{Native("/src/a.txt")})
      << "the cancelled folder's entries and everything after it are left out";
  EXPECT_TRUE(walk.unread.empty());
}

TEST_P(EndThreading, AStopEndsTheCountWithoutOpeningAnotherFolder) {
  const int threads = GetParam();
  MemoryFileSystem memory;
  MakeBigTree(memory);
  HeldListings disk(memory, Native("/src/"));
  std::atomic<bool> stopped{false};
  std::optional<std::size_t> count;
  std::thread counter([&] { count = CountFiles(disk, Native("/src"), [&] { return stopped.load(); }, threads); });
  const bool all_held = disk.WaitUntil([&](const auto& held) { return static_cast<int>(held.size()) == threads; });
  const int searches = disk.Searches();
  stopped = true;
  disk.ReleaseAll();
  counter.join();
  ASSERT_TRUE(all_held);
  EXPECT_EQ(disk.Searches(), searches) << "a folder was opened after the stop";
  ASSERT_TRUE(count.has_value());
  EXPECT_LT(*count, std::size_t{2 + 64 * 3});
}

INSTANTIATE_TEST_SUITE_P(Threads, EndThreading, ::testing::Values(1, 2, 8),
                         [](const auto& info) { return std::to_string(info.param) + "_threads"; });

// Holds the source walk at one folder until the destination count has
// listed a chosen folder of its own, which only a count running beside the
// walk can do.
class MeetingDisk final : public fs::FileSystemWrapper {
 public:
  MeetingDisk(std::string hold_at, std::string wait_for)
      : FileSystemWrapper(fs::Default()), hold_at_(std::move(hold_at)), wait_for_(std::move(wait_for)) {}

  bool met() const {
    std::lock_guard lock(mutex_);
    return met_;
  }

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    std::unique_lock lock(mutex_);
    if (folder == wait_for_) {
      counted_ = true;
      changed_.notify_all();
    } else if (folder == hold_at_) {
      met_ = changed_.wait_for(lock, std::chrono::seconds(20), [&] { return counted_; });
    }
    lock.unlock();
    return FileSystemWrapper::OpenSearch(folder, error);
  }

 private:
  const std::string hold_at_, wait_for_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool counted_ = false;
  bool met_ = false;
};

TEST(InventoryThreading, TheDestinationIsCountedBesideTheSourceWalk) {
  TempFolder tree;
  for (const char* file : {"a.txt", "m/b.txt", "m/n/c.txt", "z.txt"}) WriteFile(tree / "src/" + file, "s");
  for (const char* file : {"old.txt", "deep/er/old.txt", "deep/x.txt"}) WriteFile(tree / "dest/" + file, "d");
  MeetingDisk disk(tree / "src/m/n/", tree / "dest/deep/er/");
  UpdateCore core(tree / "src", tree / "dest", disk);
  EXPECT_TRUE(disk.met()) << "the source walk reached its folder and the count never came";
  EXPECT_EQ(core.SourceFiles().Count(), 4u);
  EXPECT_EQ(core.DestFileCount(), 3u);
}

}  // namespace
}  // namespace replivo
