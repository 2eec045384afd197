// The command's own messages: each starts with the program's name, and each
// path in one is terminal-safe (terminal_safe.h).
//
//   replivo-update: SOURCE -> DEST: No space left on device (28)   a copy
//   replivo-update: SOURCE -> DEST: The folder leads outside the destination (18)
//   replivo-update: 34685 files not tried: No space left on device (28)   after a failure
//                                                                  of DEST as a whole
//   replivo-update: FOLDER: Permission denied (13)                 a listing
//   replivo-update: DEST: Not a directory                          a refusal
//   replivo-update: No folder /media/stick/ to make Photos in      DEST's parent missing
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace replivo::cli {

inline constexpr std::string_view kProgramPrefix = "replivo-update: ";

// `count` and the noun that agrees with it: "1 file", "0 files", "2 files".
std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural);

// The system's message for an error code ("Permission denied").
std::string SystemMessage(int code);

// The line of a copy that failed with `code`. For fs::kOutsideCode the
// message is the command's own: the system's ("Invalid cross-device link")
// would not tell the user what stands in the way.
std::string CopyErrorLine(std::string_view source, std::string_view destination, int code);
// The line after a copy whose failure was one of DEST as a whole: the
// `count` files the run did not try, and why.
std::string NotTriedLine(std::uint64_t count, int code);
// The line of a path (a folder that could not be listed) that failed.
std::string PathErrorLine(std::string_view path, int code);
// "replivo-update: PATH: message", for what stops the command before a run.
std::string PathRefusal(std::string_view path, int code);
// The refusal of a DEST whose parent folder is missing: "replivo-update: No
// folder PARENT to make NAME in".
std::string MissingParentRefusal(std::string_view dest);

}  // namespace replivo::cli
