#include "engine/inventory.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/fs/processors.h"

namespace replivo {

namespace {

// Listing is bound by the processors the process may run on (its
// affinity mask), and by the disk past 8 of them.
constexpr int kMostThreads = 8;
// How far the source walk lists ahead of its list, in bytes of what the
// folders listed and not yet reached hold (their names, the records of
// their entries, their sub-folders waiting to be listed): enough to keep
// eight threads busy on folders of a thousand entries, little beside the
// list of a million files.
constexpr std::size_t kAheadBudget = std::size_t{2} << 20;
// A listing asks whether the walk has ended once every so many entries, so
// that a stop reaches the listing of a folder of a million entries too.
constexpr std::size_t kEntriesBetweenLooks = 256;

int InventoryThreads(int asked) {
  if (asked > 0) return asked;
  return std::clamp(fs::UsableProcessorCount(), 1, kMostThreads);
}

bool IsDots(const std::string& name) { return name == "." || name == ".."; }

std::uint64_t HeadOf(std::string_view name) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    head = head << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return head;
}

// Up to `count` threads running `body`: fewer when the system gives no more,
// which leaves more of the work to the calling thread and changes nothing
// else.
std::vector<std::thread> StartThreads(int count, const std::function<void()>& body) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    try {
      threads.emplace_back(body);
    } catch (const std::system_error&) {
      break;
    }
  }
  return threads;
}

void JoinAll(std::vector<std::thread>& threads) {
  for (std::thread& thread : threads) thread.join();
}

// One folder of the source walk. Made by the thread that listed its parent;
// then, once taken from the waiting folders, written only by the thread that
// lists it, and read by the others once it is marked listed (under the
// walker's lock).
struct SourceWalkNode {
  struct Entry {
    // The name's first eight bytes as a number that orders as they do (no
    // name holds a zero byte), so that most comparisons of the sort are one.
    std::uint64_t head;
    std::uint32_t offset;
    std::uint32_t size;
    bool is_folder;
  };
  enum class State : std::uint8_t { kWaiting, kTaken, kListed };

  SourceWalkNode* parent = nullptr;
  std::string prefix;  // its path with one trailing separator
  // Its place in walk order: its index among its parent's sub-folders at
  // each level below the root. Kept only while it waits.
  std::vector<std::uint32_t> place;
  // Changed under the walker's lock; kListed is also read without it, by
  // the calling thread, which then reads what the listing wrote.
  std::atomic<State> state{State::kWaiting};

  fs::FolderId id;
  int error = 0;          // the listing failed, or was cut short, with this code
  bool entered = false;   // listed, and neither a link to an ancestor nor the folder left out
  bool abandoned = false;  // the walk ended while it was being listed
  std::string names;      // the entries' names back to back
  std::vector<Entry> entries;  // sorted by name, the excluded ones left out
  std::vector<std::unique_ptr<SourceWalkNode>> sub_folders;  // one per folder entry, in their order
  std::size_t bytes = 0;  // what it holds, counted while it lies ahead of the list
  PathList::FolderIndex folder = PathList::kNoFolder;

  std::string_view NameOf(const Entry& entry) const {
    return std::string_view(names).substr(entry.offset, entry.size);
  }
};

}  // namespace

class SourceWalk::Walker {
 public:
  using Node = SourceWalkNode;

  Walker(fs::FileSystem& disk, const std::atomic<bool>& stopped, SourceWalkRules rules)
      : disk_(disk), stopped_(stopped), rules_(std::move(rules)), threads_(InventoryThreads(rules_.threads)) {}
  ~Walker() { FreeTree(std::move(root_node_)); }

  bool Begin(const std::string& root, PathList& files, std::vector<UnreadFolder>& unread);
  void Finish(PathList& files, std::vector<UnreadFolder>& unread);

 private:
  struct WalkOrder {
    bool operator()(const Node* a, const Node* b) const { return a->place < b->place; }
  };

  bool Halted() const { return cancelled_.load() || stopped_.load(); }
  // Lists `node`'s folder, without the lock, on the thread that took it.
  void List(Node& node, bool is_root);
  // Marks a node listed and hands its sub-folders out; under the lock.
  void Publish(Node& node);
  // Takes `node`'s bytes off those listed ahead: the list has reached it.
  void Reached(const Node& node);
  // Waits until `node` is listed, listing it here when no thread has taken
  // it yet; false when the walk ends first (a stop, a cancelled listing).
  bool Await(Node& node);
  // The body of each thread beside the calling one.
  void ListAhead();
  // Frees a tree of nodes one node at a time, so that no depth of tree
  // runs out of stack.
  static void FreeTree(std::unique_ptr<Node> node);

  fs::FileSystem& disk_;
  const std::atomic<bool>& stopped_;
  const SourceWalkRules rules_;
  const int threads_;
  std::string root_;
  std::size_t root_size_ = 0;  // of the root's prefix
  std::unique_ptr<Node> root_node_;
  std::atomic<bool> cancelled_{false};  // the file system refused with fs::kCancelledCode
  std::mutex exclude_mutex_;  // the exclusion rule is asked by one thread at a time

  std::mutex mutex_;
  // Each wakes only whom it concerns: a thread beside the calling one when
  // there is a folder for it, the calling thread when the folder it waits
  // for is listed.
  std::condition_variable work_;
  std::condition_variable listed_;
  // Under mutex_: the folders waiting to be listed, earliest in walk order
  // first; the bytes of the folders listed ahead of the list; the threads
  // waiting for work; the folder the calling thread waits for; the end.
  std::set<Node*, WalkOrder> waiting_;
  std::atomic<std::size_t> ahead_bytes_{0};  // changed under mutex_ but for Reached
  int idle_ = 0;
  const Node* awaited_ = nullptr;
  bool done_ = false;
};

void SourceWalk::Walker::List(Node& node, bool is_root) {
  int error = 0;
  std::unique_ptr<fs::DirectorySearch> search = disk_.OpenSearch(node.prefix, error);
  if (!search) {
    node.error = error;
    if (error == fs::kCancelledCode) cancelled_ = true;
    return;
  }
  node.id = search->Id();
  if (!is_root) {
    // A link back to a folder the walk stands in would never end.
    for (const Node* up = node.parent; up != nullptr; up = up->parent) {
      if (up->id == node.id) return;
    }
    if (rules_.left_out && *rules_.left_out == node.id) return;
  }

  bool any_entry = false;
  std::size_t since_look = 0;
  fs::DirEntry entry;
  while (search->Next(entry)) {
    any_entry = true;
    if (++since_look == kEntriesBetweenLooks) {
      since_look = 0;
      if (Halted()) {
        node.abandoned = true;
        return;
      }
    }
    if (IsDots(entry.name)) continue;  // neither a file nor a folder of this tree
    node.entries.push_back({HeadOf(entry.name), static_cast<std::uint32_t>(node.names.size()),
                            static_cast<std::uint32_t>(entry.name.size()), entry.is_directory});
    node.names.append(entry.name);
  }
  if (const int code = search->Error(); code != 0) {
    // The entries read before the failure are real and stay listed.
    node.error = code;
    if (code == fs::kCancelledCode) {
      cancelled_ = true;
      return;
    }
  }
  search.reset();  // closed before this thread opens anything else
  if (is_root && !any_entry) return;

  std::sort(node.entries.begin(), node.entries.end(), [&node](const Node::Entry& a, const Node::Entry& b) {
    return a.head != b.head ? a.head < b.head : node.NameOf(a) < node.NameOf(b);
  });
  if (rules_.exclude) {
    std::string relative;
    const std::lock_guard lock(exclude_mutex_);
    std::erase_if(node.entries, [&](const Node::Entry& listed) {
      relative.assign(node.prefix, root_size_);
      relative.append(node.NameOf(listed));
      return rules_.exclude(relative, listed.is_folder);
    });
  }
  std::size_t bytes = node.names.capacity() + node.entries.capacity() * sizeof(Node::Entry);
  for (const Node::Entry& listed : node.entries) {
    if (!listed.is_folder) continue;
    auto sub = std::make_unique<Node>();
    sub->parent = &node;
    sub->prefix.reserve(node.prefix.size() + listed.size + 1);
    sub->prefix.append(node.prefix).append(node.NameOf(listed)).push_back(fs::kSeparator);
    sub->place.reserve(node.place.size() + 1);
    sub->place = node.place;
    sub->place.push_back(static_cast<std::uint32_t>(node.sub_folders.size()));
    bytes += sizeof(Node) + sub->prefix.capacity() + sub->place.capacity() * sizeof(std::uint32_t);
    node.sub_folders.push_back(std::move(sub));
  }
  node.bytes = bytes + node.sub_folders.capacity() * sizeof(node.sub_folders[0]);
  std::vector<std::uint32_t>().swap(node.place);
  node.entered = true;
}

void SourceWalk::Walker::Publish(Node& node) {
  for (const std::unique_ptr<Node>& sub : node.sub_folders) waiting_.insert(sub.get());
  ahead_bytes_ += node.bytes;
  const std::size_t subs = node.sub_folders.size();
  // The last touch of `node`: the calling thread may read it without the
  // lock from here on, and free it.
  node.state = Node::State::kListed;
  if (awaited_ == &node) listed_.notify_one();
  if (Halted()) {
    work_.notify_all();
  } else if (ahead_bytes_ < kAheadBudget) {
    const std::size_t wake = std::min(subs, static_cast<std::size_t>(idle_));
    for (std::size_t i = 0; i < wake; ++i) work_.notify_one();
  }
}

void SourceWalk::Walker::Reached(const Node& node) {
  // Without the lock, which the other threads take for every folder they
  // list, unless this frees the budget for threads that may wait for it.
  const std::size_t before = ahead_bytes_.fetch_sub(node.bytes);
  if (before >= kAheadBudget && before - node.bytes < kAheadBudget) {
    const std::lock_guard lock(mutex_);
    work_.notify_all();
  }
}

bool SourceWalk::Walker::Await(Node& node) {
  const auto result = [&node] { return !node.abandoned && node.error != fs::kCancelledCode; };
  if (node.state.load() == Node::State::kListed) return result();
  std::unique_lock lock(mutex_);
  while (node.state != Node::State::kListed) {
    // While another thread lists `node`, this one lists what waits next
    // rather than sleep; it sleeps only when nothing else may be listed.
    Node* next = nullptr;
    if (node.state == Node::State::kWaiting) {
      if (Halted()) return false;
      next = &node;
    } else if (!Halted() && !waiting_.empty() && ahead_bytes_ < kAheadBudget) {
      next = *waiting_.begin();
    }
    if (next == nullptr) {
      awaited_ = &node;
      listed_.wait(lock);
      awaited_ = nullptr;
      continue;
    }
    waiting_.erase(next);
    next->state = Node::State::kTaken;
    lock.unlock();
    List(*next, /*is_root=*/false);
    lock.lock();
    Publish(*next);
  }
  return result();
}

void SourceWalk::Walker::ListAhead() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] { return done_ || Halted() || (!waiting_.empty() && ahead_bytes_ < kAheadBudget); });
    --idle_;
    if (done_ || Halted()) return;
    Node& node = **waiting_.begin();
    waiting_.erase(waiting_.begin());
    node.state = Node::State::kTaken;
    lock.unlock();
    List(node, /*is_root=*/false);
    lock.lock();
    Publish(node);
  }
}

void SourceWalk::Walker::FreeTree(std::unique_ptr<Node> node) {
  std::vector<std::unique_ptr<Node>> doomed;
  if (node) doomed.push_back(std::move(node));
  while (!doomed.empty()) {
    std::unique_ptr<Node> last = std::move(doomed.back());
    doomed.pop_back();
    for (std::unique_ptr<Node>& sub : last->sub_folders) {
      if (sub) doomed.push_back(std::move(sub));
    }
  }
}

bool SourceWalk::Walker::Begin(const std::string& root, PathList& files, std::vector<UnreadFolder>& unread) {
  root_ = root;
  FreeTree(std::move(root_node_));
  root_node_ = std::make_unique<Node>();
  Node& node = *root_node_;
  node.prefix = fs::WithTrailingSeparator(root);
  root_size_ = node.prefix.size();
  List(node, /*is_root=*/true);
  if (node.error != 0 && node.error != fs::kCancelledCode && !stopped_.load()) unread.emplace_back(root_, node.error);
  if (!node.entered) return false;
  {
    const std::lock_guard lock(mutex_);
    Publish(node);
  }
  Reached(node);
  node.folder = files.AddFolder(PathList::kNoFolder, node.prefix);
  return true;
}

void SourceWalk::Walker::Finish(PathList& files, std::vector<UnreadFolder>& unread) {
  if (!root_node_ || !root_node_->entered) return;
  struct Frame {
    Node* node;
    std::size_t next_entry = 0;
    std::size_t next_sub = 0;
  };
  std::vector<Frame> frames{Frame{root_node_.get()}};
  std::vector<std::thread> threads = StartThreads(threads_ - 1, [this] { ListAhead(); });

  while (!frames.empty() && !stopped_.load()) {
    Frame& frame = frames.back();
    Node& node = *frame.node;
    if (frame.next_entry == node.entries.size()) {
      frames.pop_back();
      // Its sub-folders were all reached and freed: nothing points at it.
      if (!frames.empty()) frames.back().node->sub_folders[frames.back().next_sub - 1].reset();
      continue;
    }
    const Node::Entry entry = node.entries[frame.next_entry++];
    if (!entry.is_folder) {
      files.Add(node.folder, node.NameOf(entry));
      continue;
    }
    std::unique_ptr<Node>& held = node.sub_folders[frame.next_sub++];
    Node& sub = *held;
    if (!Await(sub)) break;
    if (sub.error != 0 && !stopped_.load()) unread.emplace_back(sub.prefix.substr(0, sub.prefix.size() - 1), sub.error);
    if (!sub.entered) {
      held.reset();
      continue;
    }
    Reached(sub);
    sub.folder = files.AddFolder(node.folder, std::string_view(sub.prefix).substr(node.prefix.size()));
    frames.push_back(Frame{&sub});  // `frame` and `node` are not used past this point
  }

  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  work_.notify_all();
  JoinAll(threads);
  FreeTree(std::move(root_node_));
}

SourceWalk::SourceWalk(fs::FileSystem& disk, const std::atomic<bool>& stopped, SourceWalkRules rules)
    : walker_(std::make_unique<Walker>(disk, stopped, std::move(rules))) {}

SourceWalk::~SourceWalk() = default;

bool SourceWalk::Begin(const std::string& root, PathList& files, std::vector<UnreadFolder>& unread) {
  return walker_->Begin(root, files, unread);
}

void SourceWalk::Finish(PathList& files, std::vector<UnreadFolder>& unread) { walker_->Finish(files, unread); }

std::optional<std::size_t> CountFiles(fs::FileSystem& disk, const std::string& root,
                                      const std::function<bool()>& stop, int threads) {
  // The folders a counted folder stands in, to tell a link to one of them.
  struct Ancestor {
    fs::FolderId id;
    std::shared_ptr<Ancestor> up;

    Ancestor(fs::FolderId folder, std::shared_ptr<Ancestor> parent) : id(folder), up(std::move(parent)) {}
    Ancestor(const Ancestor&) = delete;
    Ancestor& operator=(const Ancestor&) = delete;
    // Lets go of the chain above one link at a time, as far as nothing else
    // holds it, so that no depth of tree runs out of stack: a link held
    // only here cannot be taken by another thread meanwhile.
    ~Ancestor() {
      std::shared_ptr<Ancestor> next = std::move(up);
      while (next && next.use_count() == 1) next = std::move(next->up);
    }
  };
  struct Waiting {
    std::string prefix;  // with its separator
    std::shared_ptr<Ancestor> up;
  };
  std::atomic<std::size_t> count{0};
  std::atomic<bool> cancelled{false};
  const auto halted = [&] { return cancelled.load() || (stop && stop()); };

  // Counts the files of one folder and adds its sub-folders to `found`;
  // false when it was not entered.
  const auto list = [&](const Waiting& folder, bool is_root, std::vector<Waiting>& found) {
    int error = 0;
    std::unique_ptr<fs::DirectorySearch> search = disk.OpenSearch(folder.prefix, error);
    if (!search) {
      if (error == fs::kCancelledCode) cancelled = true;
      return false;
    }
    auto self = std::make_shared<Ancestor>(search->Id(), folder.up);
    if (!is_root) {
      for (const Ancestor* up = folder.up.get(); up != nullptr; up = up->up.get()) {
        if (up->id == self->id) return false;
      }
    }
    bool any_entry = false;
    std::size_t files = 0;
    std::size_t since_look = 0;
    const std::size_t first_found = found.size();
    fs::DirEntry entry;
    while (search->Next(entry)) {
      any_entry = true;
      if (++since_look == kEntriesBetweenLooks) {
        since_look = 0;
        if (halted()) break;
      }
      if (IsDots(entry.name)) continue;
      if (entry.is_directory) {
        found.push_back(Waiting{folder.prefix + entry.name + fs::kSeparator, self});
      } else {
        ++files;
      }
    }
    count += files;
    if (search->Error() == fs::kCancelledCode) {
      cancelled = true;
      found.resize(first_found);
      return false;
    }
    return !is_root || any_entry;
  };

  std::vector<Waiting> waiting;
  if (!list(Waiting{fs::WithTrailingSeparator(root), nullptr}, /*is_root=*/true, waiting)) return std::nullopt;

  std::mutex mutex;
  std::condition_variable changed;
  int busy = 0;  // folders being listed
  int idle = 0;  // threads waiting for a folder
  bool ended = false;
  // Under `mutex`: `waiting` (a stack, so that the count goes depth first and
  // holds no more names than a walk of one thread would), `busy`, `ended`.
  const auto count_folders = [&] {
    std::vector<Waiting> found;
    std::unique_lock lock(mutex);
    for (;;) {
      ++idle;
      changed.wait(lock, [&] { return ended || !waiting.empty() || busy == 0; });
      --idle;
      if (ended || waiting.empty() || halted()) {
        ended = true;
        changed.notify_all();
        return;
      }
      const Waiting folder = std::move(waiting.back());
      waiting.pop_back();
      ++busy;
      lock.unlock();
      list(folder, /*is_root=*/false, found);
      lock.lock();
      --busy;
      for (Waiting& sub : found) waiting.push_back(std::move(sub));
      // The last folder listed with nothing left: the others are to end.
      if (waiting.empty() && busy == 0) {
        changed.notify_all();
      } else {
        const std::size_t wake = std::min(found.size(), static_cast<std::size_t>(idle));
        for (std::size_t i = 0; i < wake; ++i) changed.notify_one();
      }
      found.clear();
    }
  };
  std::vector<std::thread> others = StartThreads(InventoryThreads(threads) - 1, count_folders);
  count_folders();
  JoinAll(others);
  return count.load();
}

}  // namespace replivo
