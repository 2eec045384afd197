/*
 * Keeps a tree of files and folders in memory and answers file system calls from it, with faults
 * planted by verb and path. NamesOf cuts a path into names; under mutex_, Enter then counts the
 * call and looks for a fault, and without one the call goes on to Find or WritableFolder. Contents
 * are shared constant strings, so a copy keeps the bytes it began with while the tree changes.
 * CopyFile takes the lock at its start and again at its end, and reports progress in between with
 * no lock held.
 */
#include "platform/fs/testing/memory_file_system.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace replivo::fs::test {

namespace {

// A listing taken whole when the search opens, so that it holds no lock.
class MemorySearch final : public DirectorySearch {
 public:
  MemorySearch(std::vector<DirEntry> entries, FolderId id) : entries_(std::move(entries)), id_(id) {}

  bool Next(DirEntry& entry) override {
    if (next_ == entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }
  FolderId Id() const override { return id_; }

 private:
  std::vector<DirEntry> entries_;
  std::size_t next_ = 0;
  FolderId id_;
};

// The device of every folder's identity.
constexpr std::uint64_t kDevice = 1;

}  // namespace

// One file or folder of the tree. A folder owns its children through entries; index holds plain
// pointers to the same nodes, which stay valid when the vector grows because each node has its own
// allocation.
struct MemoryFileSystem::Node {
  bool is_folder = false;
  std::uint64_t id = 0;  // folders: the inode of their identity; files: moved on by every write
  FileTime time;
  std::shared_ptr<const std::string> content;  // files
  // Folders: the entries in the order they were made, and an index by name.
  std::vector<std::pair<std::string, std::unique_ptr<Node>>> entries;
  std::map<std::string, Node*, std::less<>> index;

  // Names are compared byte for byte, so "a" and "A" are two entries.
  Node* Child(const std::string& name) const {
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
  }
  // The name must not be there yet: entries would take a second node under it, while index would
  // keep the first, as emplace does not overwrite. Callers look the name up beforehand.
  Node& Add(const std::string& name, std::unique_ptr<Node> node) {
    Node& added = *node;
    entries.emplace_back(name, std::move(node));
    index.emplace(name, &added);
    return added;
  }
};

// What Find met: the node at the path, or the error of a look at it; and
// the folder that holds (or would hold) its last name, when that is there.
struct MemoryFileSystem::Found {
  // Null when the look failed. For an empty list of names it is the root, with parent null.
  Node* node = nullptr;
  Node* parent = nullptr;
  int error = 0;
};

// NewFolder uses next_id_ and now_, so both must be declared before root_ to be initialized by
// then.
MemoryFileSystem::MemoryFileSystem() : root_(NewFolder()) {}

// Defined here, where Node is complete; a unique_ptr cannot delete a type that is only declared.
MemoryFileSystem::~MemoryFileSystem() = default;

// Resolves "." and ".." by text alone, without a look at the tree: "/a/./b/../c/" gives a, c.
// Repeated and trailing separators make empty pieces, which drop out; ".." at the root stays
// there, and a relative path counts from the root.
std::vector<std::string> MemoryFileSystem::NamesOf(const std::string& path) {
  std::vector<std::string> names;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    const auto end = std::find_if(path.begin() + static_cast<std::ptrdiff_t>(begin), path.end(), IsSeparator);
    std::string name(path.begin() + static_cast<std::ptrdiff_t>(begin), end);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(std::move(name));
    }
    // Steps over the separator; after the last piece this gives size() + 1, which ends the loop.
    begin = static_cast<std::size_t>(end - path.begin()) + 1;
  }
  return names;
}

// Built from the cleaned names, so that different spellings of a path share one fault. The root's
// key is empty.
std::string MemoryFileSystem::KeyOf(const std::vector<std::string>& names) {
  std::string key;
  for (const std::string& name : names) key += kSeparator + name;
  return key;
}

// Uses the clock and the id counter, so the caller holds mutex_, except in the constructor.
std::unique_ptr<MemoryFileSystem::Node> MemoryFileSystem::NewFolder() {
  auto folder = std::make_unique<Node>();
  folder->is_folder = true;
  folder->id = next_id_++;
  folder->time = now_;
  return folder;
}

// Walks down from the root; the caller holds mutex_. A file met with names still to go gives
// kNotFolderCode. For a/b/c with only the folder a there, the walk stops at b with
// kMissingFolderCode and no parent; with a/b there, it stops at c with kMissingFileCode and b as
// the parent.
MemoryFileSystem::Found MemoryFileSystem::Find(const std::vector<std::string>& names) const {
  Found found;
  Node* node = root_.get();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!node->is_folder) {
      found.error = kNotFolderCode;
      return found;
    }
    const bool last = i + 1 == names.size();
    // Set only past the folder check above, so parent is never a file.
    if (last) found.parent = node;
    node = node->Child(names[i]);
    if (node == nullptr) {
      found.error = last ? kMissingFileCode : kMissingFolderCode;
      return found;
    }
  }
  found.node = node;
  return found;
}

// Makes the folders that are missing on the way and returns the last one, or null when a file
// stands in the way. A null return leaves the tree as it was: a folder just made is empty, so a
// file can only be met before anything has been made.
MemoryFileSystem::Node* MemoryFileSystem::PlaceFolders(const std::vector<std::string>& names) {
  Node* node = root_.get();
  for (const std::string& name : names) {
    Node* child = node->Child(name);
    if (child == nullptr) {
      child = &node->Add(name, NewFolder());
    } else if (!child->is_folder) {
      return nullptr;
    }
    node = child;
  }
  return node;
}

// The result points into faults_, so it may be used only while the caller holds mutex_.
const MemoryFileSystem::Fault* MemoryFileSystem::Enter(Verb verb, const std::vector<std::string>& names) {
  ++calls_[static_cast<std::size_t>(verb)];
  const auto it = faults_.find({verb, KeyOf(names)});
  return it == faults_.end() ? nullptr : &it->second;
}

Look MemoryFileSystem::LookAt(const std::vector<std::string>& names) const {
  const Found found = Find(names);
  if (found.node == nullptr) return Look::Missing(found.error);
  const Node& node = *found.node;
  // A folder has no content string, so its size is given as 0 without following the pointer.
  return Look::Found(
      PathInfo{node.is_folder, node.time, node.is_folder ? 0 : static_cast<std::int64_t>(node.content->size())});
}

// Returns the folder that a file with these names can be written into, whether or not the file
// exists yet, and makes nothing. error is set only along with a null return.
MemoryFileSystem::Node* MemoryFileSystem::WritableFolder(const std::vector<std::string>& names, int& error) const {
  // No names means the root, which is a folder itself and has no last name to write under.
  if (names.empty()) {
    error = kIsFolderCode;
    return nullptr;
  }
  const Found found = Find(names);
  if (found.node != nullptr && found.node->is_folder) {
    error = kIsFolderCode;
    return nullptr;
  }
  if (found.node == nullptr && found.error != kMissingFileCode) {
    error = found.error;
    return nullptr;
  }
  // kMissingFileCode may be the code of a missing folder too (POSIX has one
  // code for both); the parent tells.
  if (found.parent == nullptr) {
    error = kMissingFolderCode;
    return nullptr;
  }
  return found.parent;
}

// The name must not be that of a folder, which the callers have ruled out. The content pointer is
// swapped, not the string changed, so a copy under way keeps the old bytes.
void MemoryFileSystem::Write(Node& folder, const std::string& name, std::shared_ptr<const std::string> content,
                             FileTime time) {
  Node* file = folder.Child(name);
  if (file == nullptr) file = &folder.Add(name, std::make_unique<Node>());
  file->content = std::move(content);
  file->time = time;
  // A new number even when the bytes are the same, so that CopyFile notices that its source was
  // written while it ran.
  file->id = next_id_++;
}

// The part that OpenSearch and OpenFolder share; the caller holds mutex_. A planted fault comes
// before the look at the tree, so it strikes even where nothing exists.
MemoryFileSystem::Node* MemoryFileSystem::OpenedFolder(Verb verb, const std::vector<std::string>& names,
                                                       int& error) {
  if (const Fault* fault = Enter(verb, names)) {
    error = fault->code;
    return nullptr;
  }
  const Found found = Find(names);
  if (found.node == nullptr || !found.node->is_folder) {
    error = found.node == nullptr ? found.error : kNotFolderCode;
    return nullptr;
  }
  return found.node;
}

std::unique_ptr<DirectorySearch> MemoryFileSystem::OpenSearch(const std::string& folder, int& error) {
  const std::vector<std::string> names = NamesOf(folder);
  std::lock_guard lock(mutex_);
  const Node* node = OpenedFolder(Verb::kOpenSearch, names, error);
  if (node == nullptr) return nullptr;
  // OS listings can bring these two names too, so code that walks a tree has to skip them. An
  // empty folder still lists both.
  std::vector<DirEntry> entries = {{".", true}, {"..", true}};
  for (const auto& [name, entry] : node->entries) entries.push_back(DirEntry{name, entry->is_folder});
  return std::make_unique<MemorySearch>(std::move(entries), FolderId{kDevice, node->id});
}

Look MemoryFileSystem::Info(const std::string& path) {
  const std::vector<std::string> names = NamesOf(path);
  std::lock_guard lock(mutex_);
  if (const Fault* fault = Enter(Verb::kInfo, names)) return Look::Failed(fault->code);
  return LookAt(names);
}

std::unique_ptr<Folder> MemoryFileSystem::OpenFolder(const std::string& path, int& error) {
  const std::vector<std::string> names = NamesOf(path);
  std::lock_guard lock(mutex_);
  if (OpenedFolder(Verb::kOpenFolder, names, error) == nullptr) return nullptr;
  // Keeps the path and not the node, so each later look finds its way from the root again.
  return std::make_unique<Folder>(path);
}

// Joined without a separator, so folder.path() has to end in one. The look counts, and can fail,
// as Verb::kInfo.
Look MemoryFileSystem::InfoAt(const Folder& folder, const std::string& name) { return Info(folder.path() + name); }

int MemoryFileSystem::MakeFolder(const std::string& path) {
  const std::vector<std::string> names = NamesOf(path);
  std::lock_guard lock(mutex_);
  if (const Fault* fault = Enter(Verb::kMakeFolder, names)) return fault->code;
  const Found found = Find(names);
  // A file at the path counts as existing too, and so does the root.
  if (names.empty() || found.node != nullptr) return kExistsCode;
  // A folder on the way is missing, or a file stands there.
  if (found.parent == nullptr) return found.error;
  // Makes the last folder only, whereas AddFolder makes those above it as well.
  found.parent->Add(names.back(), NewFolder());
  return 0;
}

// Nothing is written before the last step, so a copy that fails or is cancelled leaves the
// destination as it was.
int MemoryFileSystem::CopyFile(const std::string& source, const std::string& destination,
                               const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) {
  const std::vector<std::string> from = NamesOf(source);
  const std::vector<std::string> to = NamesOf(destination);
  std::shared_ptr<const std::string> bytes;
  FileTime time;
  std::uint64_t version = 0;
  // A copy of the fault, since the entry in faults_ may be healed or replaced while the lock is
  // released.
  Fault fault;
  std::int64_t chunk = 0;
  {
    std::lock_guard lock(mutex_);
    const Fault* at_source = Enter(Verb::kCopyFile, from);
    // Looked up directly, because a second Enter would count the copy twice. When both ends have a
    // fault, the source's is used.
    const auto at_destination = faults_.find({Verb::kCopyFile, KeyOf(to)});
    if (at_source != nullptr) {
      fault = *at_source;
    } else if (at_destination != faults_.end()) {
      fault = at_destination->second;
    }
    // A negative after_bytes, as Fail plants it, strikes before the tree is looked at; 0 or more
    // waits for the loop below.
    if (fault.code != 0 && fault.after_bytes < 0) return fault.code;
    const Found found = Find(from);
    if (found.node == nullptr) return found.error;
    if (found.node->is_folder) return kIsFolderCode;
    int error = 0;
    // Checked now so that a hopeless copy fails before it reports progress; the folder is looked
    // up again before the write.
    if (WritableFolder(to, error) == nullptr) return error;
    bytes = found.node->content;
    time = found.node->time;
    version = found.node->id;
    chunk = static_cast<std::int64_t>(chunk_);
  }

  // Chunk by chunk, as the real copy goes: the cancel flag asked before
  // each, the end only after it.
  const std::int64_t total = static_cast<std::int64_t>(bytes->size());
  // With 10 bytes, chunks of 4 and a fault after 6, progress reports 4 and 6, and then the fault's
  // code is returned. An empty file leaves the loop without a report.
  for (std::int64_t copied = 0;;) {
    if (cancel != nullptr && cancel->load() != 0) return kCancelledCode;
    // Comes before the check for the end, so a fault after exactly total bytes still fails the
    // copy; one set beyond total does not strike.
    if (fault.code != 0 && copied >= fault.after_bytes) return fault.code;
    if (copied >= total) break;
    std::int64_t step = std::min(chunk, total - copied);
    if (fault.code != 0) step = std::min(step, fault.after_bytes - copied);
    copied += step;
    if (progress) progress(total, copied);
  }

  std::lock_guard lock(mutex_);
  const Found found = Find(from);
  // The tree may have changed while the lock was released. A source that is gone, or whose id has
  // moved on, must not be written from the old bytes.
  if (found.node == nullptr || found.node->id != version) return kSourceChangedCode;
  int error = 0;
  Node* folder = WritableFolder(to, error);
  if (folder == nullptr) return error;
  // The destination shares the source's string and gets the time the source had at the start.
  // WritableFolder has refused an empty list, so back() is valid here.
  Write(*folder, to.back(), std::move(bytes), time);
  return 0;
}

std::optional<std::string> MemoryFileSystem::ReadWholeFile(const std::string& path, int& error) {
  // npos is the largest size_t, so it works as no limit.
  return ReadFile(Verb::kReadWholeFile, path, std::string::npos, error);
}

std::optional<std::string> MemoryFileSystem::ReadSmallFile(const std::string& path, std::size_t limit, int& error) {
  return ReadFile(Verb::kReadSmallFile, path, limit, error);
}

std::optional<std::string> MemoryFileSystem::ReadFile(Verb verb, const std::string& path, std::size_t limit,
                                                      int& error) {
  const std::vector<std::string> names = NamesOf(path);
  std::lock_guard lock(mutex_);
  if (const Fault* fault = Enter(verb, names)) {
    error = fault->code;
    return std::nullopt;
  }
  const Found found = Find(names);
  if (found.node == nullptr || found.node->is_folder) {
    error = found.node == nullptr ? found.error : kIsFolderCode;
    return std::nullopt;
  }
  // A file of exactly limit bytes is still read.
  if (found.node->content->size() > limit) {
    error = kTooLargeCode;
    return std::nullopt;
  }
  return *found.node->content;
}

int MemoryFileSystem::ReplaceFile(const std::string& path, std::string_view contents) {
  const std::vector<std::string> names = NamesOf(path);
  std::lock_guard lock(mutex_);
  if (const Fault* fault = Enter(Verb::kReplaceFile, names)) return fault->code;
  int error = 0;
  Node* folder = WritableFolder(names, error);
  if (folder == nullptr) return error;
  // now_ is read directly, since Now() would take mutex_ a second time.
  Write(*folder, names.back(), std::make_shared<const std::string>(contents), now_);
  return 0;
}

// Makes the folders above path and returns the one that is to hold its last name; the caller holds
// mutex_. Throws for the root and when a file stands on the way, so a mistake in a test's setup
// shows at once.
MemoryFileSystem::Node* MemoryFileSystem::Placed(const std::string& path, const char* what) {
  const std::vector<std::string> names = NamesOf(path);
  Node* node = names.empty() ? nullptr : PlaceFolders(std::vector<std::string>(names.begin(), names.end() - 1));
  if (node == nullptr) throw std::invalid_argument(std::string("no folder for the ") + what + " " + path);
  return node;
}

void MemoryFileSystem::AddFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (PlaceFolders(NamesOf(path)) == nullptr) throw std::invalid_argument("a file stands in the way of " + path);
}

void MemoryFileSystem::AddFile(const std::string& path, std::string content) {
  // Now() has released the lock again before the other AddFile takes it.
  AddFile(path, std::move(content), Now());
}

void MemoryFileSystem::AddFile(const std::string& path, std::string content, FileTime time) {
  std::lock_guard lock(mutex_);
  Node* folder = Placed(path, "file");
  // Not empty, or Placed would have thrown.
  const std::string name = NamesOf(path).back();
  if (const Node* there = folder->Child(name); there != nullptr && there->is_folder) {
    throw std::invalid_argument("a folder stands at " + path);
  }
  Write(*folder, name, std::make_shared<const std::string>(std::move(content)), time);
}

void MemoryFileSystem::SetTime(const std::string& path, FileTime time) {
  std::lock_guard lock(mutex_);
  const Found found = Find(NamesOf(path));
  if (found.node == nullptr) throw std::invalid_argument("nothing at " + path);
  // The id stays as it is, so a copy under way does not see its source as changed and writes the
  // time it took at the start.
  found.node->time = time;
}

bool MemoryFileSystem::Exists(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return Find(NamesOf(path)).node != nullptr;
}

std::optional<std::string> MemoryFileSystem::ContentOf(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const Found found = Find(NamesOf(path));
  if (found.node == nullptr || found.node->is_folder) return std::nullopt;
  return *found.node->content;
}

std::optional<FileTime> MemoryFileSystem::TimeOf(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const Found found = Find(NamesOf(path));
  if (found.node == nullptr) return std::nullopt;
  return found.node->time;
}

// Paths are relative to folder and use "/": a file b in a folder a gives "a/b", and with_folders
// adds "a/". The list is sorted, so it does not depend on the order in which things were made. A
// missing folder, or a file at that path, gives an empty list.
std::vector<std::string> MemoryFileSystem::TreeOf(const std::string& folder, bool with_folders) const {
  std::vector<std::string> tree;
  std::lock_guard lock(mutex_);
  const Found found = Find(NamesOf(folder));
  if (found.node == nullptr || !found.node->is_folder) return tree;
  // A std::function, so that the lambda can call itself by name.
  const std::function<void(const Node&, const std::string&)> list = [&](const Node& node, const std::string& above) {
    for (const auto& [name, entry] : node.entries) {
      if (!entry->is_folder) {
        tree.push_back(above + name);
        continue;
      }
      if (with_folders) tree.push_back(above + name + "/");
      list(*entry, above + name + "/");
    }
  };
  list(*found.node, "");
  std::sort(tree.begin(), tree.end());
  return tree;
}

void MemoryFileSystem::Fail(Verb verb, const std::string& path, int code) {
  std::lock_guard lock(mutex_);
  // Stays until healed, cleared or replaced. For kCopyFile it shares its key with FailCopyAfter,
  // so the later of the two calls counts.
  faults_[{verb, KeyOf(NamesOf(path))}] = Fault{code, -1};
}

void MemoryFileSystem::FailCopyAfter(const std::string& path, std::int64_t bytes, int code) {
  std::lock_guard lock(mutex_);
  // Raised to 0 at least, since a negative value would mean a fault that strikes at once.
  faults_[{Verb::kCopyFile, KeyOf(NamesOf(path))}] = Fault{code, std::max<std::int64_t>(bytes, 0)};
}

void MemoryFileSystem::Heal(Verb verb, const std::string& path) {
  std::lock_guard lock(mutex_);
  faults_.erase({verb, KeyOf(NamesOf(path))});
}

void MemoryFileSystem::ClearFaults() {
  std::lock_guard lock(mutex_);
  // The call counts stay.
  faults_.clear();
}

int MemoryFileSystem::Calls(Verb verb) const {
  std::lock_guard lock(mutex_);
  return calls_[static_cast<std::size_t>(verb)];
}

FileTime MemoryFileSystem::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void MemoryFileSystem::Tick(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  // Files and folders already there keep their times; only what is made or replaced later gets the
  // new one.
  now_.seconds += seconds;
}

std::size_t MemoryFileSystem::ChunkSize() const {
  std::lock_guard lock(mutex_);
  return chunk_;
}

void MemoryFileSystem::SetChunkSize(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // At least 1, because with 0 the loop in CopyFile would never advance. A copy under way keeps
  // the size it read at its start.
  chunk_ = std::max<std::size_t>(bytes, 1);
}

}  // namespace replivo::fs::test
