// The text of an INI (profile) file: finding a key's value and changing it,
// as pure functions over the file's bytes.
//
// Reading:
// - Lines end in "\n" or "\r\n"; the last line may lack its line break. A
//   UTF-8 byte-order mark at the start of the file is no part of the first
//   line (a write keeps it where it is).
// - Blanks are spaces and tabs. A line whose first non-blank is ';' is a
//   comment. A line whose first non-blank is '[' names a section: the text up
//   to the first ']' (or the end of the line), without blanks around it. Any
//   other line holding '=' is a key: the name before the first '=' and the
//   value after it, both without blanks around them. Other lines, and keys
//   before the first section, belong to no section and are never matched.
// - Section and key names match regardless of the case of the ASCII letters;
//   the names asked for are taken without blanks around them too.
// - When a section name or a key occurs twice, the first one counts; the
//   later duplicates are not looked at.
// - One pair of double quotes around the whole value is removed.
//
// Writing changes nothing but the key it writes: every other line keeps its
// bytes and its line break. An existing key has its value replaced in place
// (the bytes before the value stay); a new key goes after the last non-blank
// line of its section; a new section goes at the end of the file. New lines
// end in the line break of the file's first line, or "\n" in a file that has
// none.
//
// Values are bytes, kept as they are, except:
// - a line break cannot be stored: a value holding a "\r" or "\n" anywhere is
//   written as the empty value (the key stays, with nothing after "="). Its
//   tail can thus never turn into a key of its own, and no part of it is kept
//   either: a path cut at its line break could name another, existing
//   folder, whereas an empty one names none;
// - a value that begins or ends with a blank or a double quote is written
//   inside one pair of double quotes, so that it reads back unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace replivo::profile {

// At most this many bytes of a value are read (a buffer of 32768 with room
// for its terminator).
inline constexpr std::size_t kValueLimit = 32767;

struct ProfileEntry {
  std::string key;
  std::string value;
};

// The value of `key` in `section`, unquoted and cut to kValueLimit; nullopt
// when the section or the key is not there.
std::optional<std::string> FindValue(std::string_view contents, std::string_view section,
                                     std::string_view key);

// `contents` with each entry written into `section`, in order. nullopt, and
// nothing written, when a name cannot be stored so that it reads back: an
// empty section or key, a section holding ']', a key holding '=' or
// beginning with '[' or ';', or a line break in either.
std::optional<std::string> WithValues(std::string_view contents, std::string_view section,
                                      const std::vector<ProfileEntry>& entries);

// How `value` is written after "key=" (empty for a value holding a line
// break, quoted where needed).
std::string EncodeValue(std::string_view value);

}  // namespace replivo::profile
