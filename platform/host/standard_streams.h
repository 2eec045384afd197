// The three standard descriptors (input, output, error) of a program that
// was started with some of them closed, as schedulers and `cmd >&-` do.
//
// Left closed, the next file the program opens takes the lowest free number,
// so a copy's file could become descriptor 1 and receive what the program
// prints. On Windows the like happens to a standard handle that names no
// open handle: a new file may get its number. Call this first thing in
// main, before any thread or file exists.
#pragma once

namespace replivo::host {

// Opens the null device on each of descriptors 0, 1 and 2 that is closed
// (read-only for 0, write-only for the others); leaves open ones alone. On
// Windows the same for each standard handle that is missing or names no
// open handle, in the process's parameters and the runtime's descriptor.
void OpenClosedStandardStreams();

}  // namespace replivo::host
