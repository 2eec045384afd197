// The lines of the --events stream, one per engine event:
//
//   start | end | progress N | file-progress N | file-names TEXT | error TEXT
//
// TEXT is escaped so that every event stays on one line whatever a file name
// holds: a backslash becomes \\, CR \r, LF \n, any other byte below 0x20
// \xhh (two lower-case hex digits). Every other byte, UTF-8 included, passes
// unchanged. An empty TEXT leaves the name followed by one space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace replivo::cli {

// `text` escaped as above, appended to `out`.
void AppendEscaped(std::string_view text, std::string& out);
std::string Escaped(std::string_view text);

// "name TEXT" with TEXT escaped.
std::string TextEventLine(std::string_view name, std::string_view text);
// "name N".
std::string NumberEventLine(std::string_view name, std::int32_t value);

}  // namespace replivo::cli
