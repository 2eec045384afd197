#include "element/replivo_element.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "element/replivo_element_testing.h"
#include "element/run_outcome.h"
#include "element/shutdown_file_system.h"
#include "presenter/replivo.h"

// How the engine is shared between the threads.
//
// doStart (the worker) replaces the engine; doStop, the counts and Shutdown
// (any other thread) use it. The element holds the engine in a shared_ptr
// slot. A small mutex guards the slot alone: it is held only to copy, publish
// or take out the pointer, never while the scan or the pass runs, never while
// an engine is stopped and never while an output fires. Stop fires onEnd on
// the caller's thread, and the receivers of onEnd read the counts on that
// same thread, so any lock held across Stop would be taken again there.
//
// A reader copies the pointer, uses the engine and drops its copy: it reaches
// either a live engine or none. doStart takes the old engine out of the slot
// (from then on readers find none) and waits until every other reader has
// dropped its copy before destroying it. Readers hold a copy only as long as
// a Stop or a count takes, so the wait is short, and the engine is destroyed
// on doStart's thread with its events still bound: its onError "" leaves on
// the worker as it always did. A reference that the waiting thread itself
// holds further up its own stack is not waited for (that would wait forever);
// the engine then dies when that outer call drops it.
//
// A new engine is published only after its events are bound and NameWidth is
// set: events may not be bound while another thread could be firing them.
//
// Shutdown cannot rely on the slot alone, because the scan runs before the
// engine exists. The element's engines reach the disk through its
// ShutdownFileSystem, and closing it ends a scan where it stands and refuses
// new copies; the shutdown mark is then set under the slot mutex, so that
// exactly one of Shutdown (engine already published) and doStart (engine
// published afterwards) stops the new engine. Shutdown leaves an engine
// whose run has ended alone.

namespace replivo {
namespace {

// Whether the folder that `path` goes in is there; a single name lies in the
// current folder, which is.
bool ParentExists(fs::FileSystem& disk, const std::string& path) {
  const std::string parent(fs::ContainingFolder(path));
  return parent.empty() || disk.FolderExists(parent);
}

// The engines that references on this thread's stack keep alive, one entry
// per reference, so that a thread waiting for the other holders to let go can
// leave its own out of the count.
thread_local std::vector<const TReplivo*> held_here;

// A reference to an engine for the span of one call into it.
class EngineHold {
 public:
  explicit EngineHold(std::shared_ptr<TReplivo> engine) : engine_(std::move(engine)) {
    if (engine_) held_here.push_back(engine_.get());
  }
  ~EngineHold() {
    if (!engine_) return;
    auto it = std::find(held_here.rbegin(), held_here.rend(), engine_.get());
    held_here.erase(std::next(it).base());
  }
  EngineHold(const EngineHold&) = delete;
  EngineHold& operator=(const EngineHold&) = delete;

  explicit operator bool() const { return static_cast<bool>(engine_); }
  TReplivo* operator->() const { return engine_.get(); }

 private:
  std::shared_ptr<TReplivo> engine_;
};

// Destroys `engine` on the calling thread once no other thread holds it.
void DestroyHere(std::shared_ptr<TReplivo> engine) {
  const auto own = 1 + std::count(held_here.begin(), held_here.end(), engine.get());
  for (int spins = 0; engine.use_count() > own; ++spins) {
    if (spins < 100) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  engine.reset();
}

void SetCount(TData& data, std::size_t count) {
  data.kind = kDataInteger;
  data.idata = static_cast<std::int32_t>(
      std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

struct THIReplivo::State {
  ShutdownFileSystem disk;

  std::mutex slot_mutex;  // guards the five fields below only
  std::shared_ptr<TReplivo> engine;
  bool running = false;  // engine's Run has not returned yet
  bool shut_down = false;
  bool preparing = false;  // doStart before its engine is published
  bool called_off = false;  // doStop came while preparing

  // What the current engine's run has copied and reported, and at its end
  // the run's totals: written on doStart's thread, read by DestCount on any.
  // Reset before an engine is published, while no reader can reach one.
  std::atomic<std::int64_t> copied_files{0};
  std::atomic<std::int64_t> added_files{0};  // new files, no updates
  std::atomic<std::int64_t> copied_bytes{0};
  std::atomic<std::int64_t> error_lines{0};
  // How the run ended when it was not stopped; a run that stops itself at
  // a failure of the destination as a whole sets kEndedEarly here (its
  // totals say so at the end).
  std::atomic<RunOutcome::Kind> unstopped_end{RunOutcome::Kind::kDone};

  // Written and read by doStart only.
  std::string source_path;
  std::string dest_path;

  std::shared_ptr<TReplivo> Current() {
    std::lock_guard lock(slot_mutex);
    return engine;
  }
};

THIReplivo::THIReplivo() : state_(new State) {}

// Nothing else may run on the element now (the program ends the worker
// before it destroys the elements), so the slot is read without its lock.
THIReplivo::~THIReplivo() {
  if (auto engine = std::move(state_->engine)) {
    engine->OnCopyProgress.Clear();
    engine->OnProgress.Clear();
    engine->OnFileNames.Clear();
    engine->OnError.Clear();
    engine->OnStart.Clear();
    engine->OnEnd.Clear();
    engine->OnFlush.Clear();
    engine->OnCopied.Clear();
    engine->OnTotals.Clear();
  }
  delete state_;
}

void THIReplivo::doStart(TData& data, std::uint16_t /*index*/) {
  State& s = *state_;
  {
    std::lock_guard lock(s.slot_mutex);
    s.preparing = true;
    s.called_off = false;
    s.disk.ReopenForRun();
  }
  // From here a doStop lands in called_off; one that came before is the
  // starter's to tell through Stopped.
  const auto called_off = [&] {
    if (ToInteger(Pull(StoppedLink)) != 0) return true;
    std::lock_guard lock(s.slot_mutex);
    return s.called_off;
  };
  const auto end_preparing = [&] {
    std::lock_guard lock(s.slot_mutex);
    s.preparing = false;
  };
  const auto fire_outcome = [&](RunOutcome::Kind kind) {
    RunOutcome outcome;
    outcome.kind = kind;
    outcome.files = s.copied_files.load();
    outcome.bytes = s.copied_bytes.load();
    outcome.errors = s.error_lines.load();
    FireString(onOutcome, OutcomeText(outcome));
  };
  // Called off before its pass: nothing of this run was copied.
  const auto end_called_off = [&] {
    end_preparing();
    FireString(onOutcome, OutcomeText({RunOutcome::Kind::kStopped}));
  };
  if (called_off()) return end_called_off();

  std::shared_ptr<TReplivo> previous;
  {
    std::lock_guard lock(s.slot_mutex);
    previous = std::move(s.engine);
  }
  if (previous) DestroyHere(std::move(previous));

  s.source_path = ReadText(SourceLink, Source, data);
  if (s.source_path.empty() || !s.disk.FolderExists(s.source_path)) {
    end_preparing();
    FireString(onError, "No folder " + s.source_path);
    FireString(onOutcome, std::string());
    return;
  }
  s.dest_path = ReadText(DestLink, Dest, data);
  // An empty destination names no folder; taken as it is, it would stand
  // for the root of the file system.
  // Of a missing destination only its last folder is made: one whose parent
  // is missing too most likely lies on a disk that is not there (a stick
  // that is not mounted), and the run would fill the disk below its mount
  // point instead.
  if (s.dest_path.empty() || (!s.disk.FolderExists(s.dest_path) && !ParentExists(s.disk, s.dest_path))) {
    end_preparing();
    FireString(onError, "No folder " + s.dest_path);
    FireString(onOutcome, std::string());
    return;
  }

  TReplivo::Options options;
  options.flush = true;  // the window always flushes
  auto engine = std::make_shared<TReplivo>(s.source_path, s.dest_path, s.disk, host::Current(), std::move(options));
  // Dropped with no event bound, so nothing of a called-off run is shown.
  if (called_off()) return end_called_off();
  engine->NameWidth = ReadInteger(NameWidthLink, NameWidth, data);
  engine->OnCopyProgress.Bind([this](std::int32_t value) { FireInteger(onFileProgress, value); });
  engine->OnProgress.Bind([this](std::int32_t value) { FireInteger(onProgress, value); });
  engine->OnFileNames.Bind([this](const std::string& text) { FireString(onFileNames, text); });
  engine->OnError.Bind([this, &s](const std::string& text) {
    // The empty line of an engine's end is no error.
    if (!text.empty()) s.error_lines.fetch_add(1);
    FireString(onError, text);
  });
  engine->OnCopied.Bind([&s](const std::string&, bool replaced, std::int64_t size) {
    s.copied_files.fetch_add(1);
    if (!replaced) s.added_files.fetch_add(1);
    if (size > 0) s.copied_bytes.fetch_add(size);
  });
  // At the end, before onEnd reads the counts: the run's true totals, which
  // hold the copies that workers made ahead of a stop or an early end too.
  engine->OnTotals.Bind([&s](const PassTotals& totals) {
    s.copied_files.store(static_cast<std::int64_t>(totals.copied));
    s.added_files.store(static_cast<std::int64_t>(totals.added));
    s.copied_bytes.store(static_cast<std::int64_t>(totals.copied_bytes));
    if (totals.ended_by != 0) s.unstopped_end.store(RunOutcome::Kind::kEndedEarly);
  });
  engine->OnStart.Bind([this] { FireInteger(onStart, 1); });
  engine->OnEnd.Bind([this] { FireInteger(onEnd, 0); });
  engine->OnFlush.Bind([this] { FireString(onFlush, FlushText); });

  bool shut_down;
  bool called_off_last;
  {
    std::lock_guard lock(s.slot_mutex);
    s.preparing = false;
    // The last moment a doStop can still call the run off: the pass either
    // never starts or is the one that doStop stops.
    called_off_last = s.called_off;
    if (!called_off_last) {
      s.copied_files.store(0);
      s.added_files.store(0);
      s.copied_bytes.store(0);
      s.error_lines.store(0);
      s.unstopped_end.store(RunOutcome::Kind::kDone);
      s.engine = engine;
      s.running = true;
    }
    shut_down = s.shut_down;
  }
  if (called_off_last) {
    engine.reset();  // its end's empty error line comes before the outcome
    FireString(onOutcome, OutcomeText({RunOutcome::Kind::kStopped}));
    return;
  }
  EngineHold run(std::move(engine));
  if (shut_down) run->Stop();
  run->Run();
  const bool stopped = run->Stopped.load();
  {
    std::lock_guard lock(s.slot_mutex);
    s.running = false;
  }
  // A pass ended early tries no file afterwards: a stop that came later (in
  // the flush) changed nothing of it.
  const RunOutcome::Kind end = s.unstopped_end.load();
  fire_outcome(stopped && end != RunOutcome::Kind::kEndedEarly ? RunOutcome::Kind::kStopped : end);
}

void THIReplivo::doStop(TData& /*data*/, std::uint16_t /*index*/) {
  State& s = *state_;
  {
    std::lock_guard lock(s.slot_mutex);
    if (s.preparing) {
      s.called_off = true;
      s.disk.CloseForRun();  // ends the scan where it stands
    }
  }
  EngineHold engine(s.Current());
  if (engine) engine->Stop();
}

void THIReplivo::SourceCount(TData& data, std::uint16_t /*index*/) {
  EngineHold engine(state_->Current());
  if (engine) SetCount(data, engine->SourceFiles().Count());
}

void THIReplivo::DestCount(TData& data, std::uint16_t /*index*/) {
  EngineHold engine(state_->Current());
  if (engine) SetCount(data, engine->DestFileCount() + static_cast<std::size_t>(state_->added_files.load()));
}

void THIReplivo::SourceCountText(TData& data, std::uint16_t index) {
  TData count;
  SourceCount(count, index);
  if (count.kind == kDataInteger) data = TData::String(FileCountText(count.idata));
}

void THIReplivo::DestCountText(TData& data, std::uint16_t index) {
  TData count;
  DestCount(count, index);
  if (count.kind == kDataInteger) data = TData::String(FileCountText(count.idata));
}

void THIReplivo::Shutdown() {
  State& s = *state_;
  s.disk.Shut();
  std::shared_ptr<TReplivo> engine;
  {
    std::lock_guard lock(s.slot_mutex);
    s.shut_down = true;
    // An engine whose run is over needs no stop, and its onEnd would only
    // disturb a teardown.
    if (s.running) engine = s.engine;
  }
  EngineHold hold(std::move(engine));
  if (hold) hold->Stop();
}

void THIReplivoTesting::UseFileSystem(THIReplivo& element, fs::FileSystem& inner) {
  element.state_->disk.SetInner(inner);
}

bool THIReplivoTesting::Preparing(THIReplivo& element) {
  std::lock_guard lock(element.state_->slot_mutex);
  return element.state_->preparing;
}

}  // namespace replivo
