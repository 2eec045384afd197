// Test access to the disk behind an update element: lets a test put a
// fault-injecting or blocking file system under the element's engines, so
// that moments such as "during the scan" can be reached without guessing.
#pragma once

#include "element/replivo_element.h"
#include "platform/fs/file_system.h"

namespace replivo {

struct THIReplivoTesting {
  // Engines that `element` builds from now on reach the disk through `inner`
  // (still behind the element's own shutdown layer). Call while no doStart
  // runs; `inner` must outlive the element's engines.
  static void UseFileSystem(THIReplivo& element, fs::FileSystem& inner);
  // Whether a doStart of `element` is still preparing its run (a doStop now
  // would call that run off).
  static bool Preparing(THIReplivo& element);
};

}  // namespace replivo
