// THIReplivo (unit hiReplivo): the update engine as an element of a scheme.
// Each doStart throws the previous engine away, reads the two folders, builds
// a new engine and runs it to the end on the thread that fired doStart;
// doStop asks the current engine to stop. A source that is no folder, an
// empty destination, or a missing destination whose parent folder is missing
// too (only the destination's last folder is ever made: a stick that is not
// mounted), is refused with "No folder " and the path, and no engine is
// built. The engine's events leave through seven outputs, onOutcome ends
// each start; the scan's file counts are offered as two data outputs.
//
// Once a run has ended, after its last event, onOutcome says how it ended
// (element/run_outcome.h): done or stopped, the files and bytes copied and
// the error lines it gave; DestCount then includes the new files the run
// copied. Both count the run's true totals: a stop or an early end leaves
// files copied by the engine's workers ahead of the turn untold, and they
// count all the same. A run that a failure of the destination as a whole
// ended (a full or read-only disk: the engine's one line of the files not
// tried) says "ended early". A run called off before its pass (below) ends with "stopped" and
// nothing copied; a refused start fires an empty onOutcome, so that nothing
// of an earlier run is left beside its "No folder " line.
//
// Every run flushes: after its last file (after a stop too) it waits until
// what it copied is on the disk, and onFlush carries FlushText meanwhile,
// for the from/to label; onEnd follows once the data is there.
//
// A run can be called off before its pass: doStart pulls the Stopped data
// input (linked to the thread element that fires doStart) as it begins and
// once the scan is done, and a doStop while doStart prepares (reads the
// folders, scans) ends the scan where it stands. Either way no pass starts,
// nothing is written, no output but onOutcome fires for the run after the
// previous engine's end, and the run's own engine is dropped unpublished. A
// doStop during the pass stops the engine, as it always did.
//
// Threads: doStart runs on one thread (the worker); doStop, SourceCount,
// DestCount and Shutdown may be called from any other thread at any time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/links/data.h"

namespace replivo {

class TReplivo;

class THIReplivo {
 public:
  THIReplivo();
  // Releases a held engine with its events unbound first, so that nothing
  // fires into elements that are already gone. No other call may run on the
  // element meanwhile: the program ends the worker (and with it doStart)
  // before it destroys the elements.
  ~THIReplivo();

  THIReplivo(const THIReplivo&) = delete;
  THIReplivo& operator=(const THIReplivo&) = delete;

  // Inputs.
  void doStart(TData& data, std::uint16_t index);
  void doStop(TData& data, std::uint16_t index);
  // Data outputs: the engine's file counts (the destination's with the new
  // files its run has copied so far); with no engine `data` is left as it is.
  void SourceCount(TData& data, std::uint16_t index);
  void DestCount(TData& data, std::uint16_t index);
  // The same counts as texts with the noun in its form ("1 файл", "2 файла",
  // "5 файлов": FileCountText), for the status bar.
  void SourceCountText(TData& data, std::uint16_t index);
  void DestCountText(TData& data, std::uint16_t index);

  // For the program's teardown: ends the current run at any moment, also
  // while its engine is still being built. Afterwards no new copy starts and
  // a copy in progress ends through the engine's own stop. Never waits.
  void Shutdown();

  // Properties: fallbacks of the data inputs of the same names.
  std::string Source;
  std::string Dest;
  std::int32_t NameWidth = 0;
  // What onFlush carries: the copies are being written to the disk.
  std::string FlushText = "Запись данных на диск...";

  // Data inputs.
  EventLink SourceLink;
  EventLink DestLink;
  EventLink NameWidthLink;
  // Pulled as an integer; non-zero: the coming run is called off. Unbound:
  // never called off this way.
  EventLink StoppedLink;

  // Outputs.
  EventLink onProgress;
  EventLink onFileProgress;
  EventLink onFileNames;
  EventLink onError;
  EventLink onStart;
  EventLink onEnd;
  // Fired on doStart's thread as the run's flush begins, with FlushText.
  EventLink onFlush;
  // Fired on doStart's thread as its run ends, after every other output of
  // the run, with the outcome's text (empty for a refused start).
  EventLink onOutcome;

 private:
  friend struct THIReplivoTesting;  // element/replivo_element_testing.h

  struct State;
  State* state_;
};

}  // namespace replivo
