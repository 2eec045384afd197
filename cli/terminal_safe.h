// The one escaping of what the command prints that it did not write itself
// (paths above all): a file name must never reach a terminal as control
// sequences, nor as bytes that a terminal could take for some.
//
//   CR, LF                                        \r  \n
//   any other C0 control, DEL                     \xhh
//   a C1 control (U+0080 to U+009F), in UTF-8     \xc2\xhh (each byte)
//   a byte that is not part of well-formed UTF-8  \xhh
//   a backslash                                   \\ (on POSIX only)
//
// A byte that is not part of well-formed UTF-8: a lone continuation byte
// (0x9b alone is the C1 CSI to a terminal that reads single bytes), the
// start of a sequence cut short, an overlong form (C0 80), a surrogate
// (ED A0 80), a code point past U+10FFFF (F4 90 80 80), F5 to FF. Each such
// byte is escaped on its own; the bytes after it are read afresh.
//
// Everything else, printable ASCII and the well-formed UTF-8 of every other
// character (U+00A0 on), passes unchanged, so the result is well-formed
// UTF-8 without a control in it. On Windows a backslash is the separator (no
// name holds one) and is written as it is, so that paths read as the user
// typed them; on POSIX a name's own backslash is doubled, as it could pass
// for an escape.
//
// The escaping is a byte or a sequence at a time, and an ASCII byte always
// stands alone: the escape of a text cut at ASCII bytes (at its separators)
// is the escapes of its pieces put together.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace replivo::cli {

std::string TerminalSafe(std::string_view text);

// The characters of TerminalSafe(text), without making it: the columns it
// takes, one a character.
int TerminalSafeWidth(std::string_view text);

// Where the longest end of `text` starts whose TerminalSafe form is at most
// `width` characters; the start of a byte or sequence as the escaping reads
// them, so that no escape and no character is cut.
std::size_t TerminalSafeTail(std::string_view text, int width);

}  // namespace replivo::cli
