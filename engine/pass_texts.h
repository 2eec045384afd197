// The texts and paths the update pass derives from a source file.
#pragma once

#include <string>
#include <string_view>

namespace replivo {

// "Error code number: " + code + "  " + the full source path.
std::string ErrorLine(int code, std::string_view source);

// The from/to text's two lines begin with these.
inline constexpr std::string_view kFromPrefix = "From - ";
inline constexpr std::string_view kToPrefix = "To - ";

// kFromPrefix + source + "\r\n" + kToPrefix + destination (both already
// shortened), written into `text`.
void FromToText(std::string_view source, std::string_view destination, std::string& text);

// The destination of `source`: `dest_prefix` followed by what follows
// `source_prefix` in `source`. Both prefixes end in the separator, and
// `source` begins with `source_prefix`. Written into `destination`.
void DestinationPath(std::string_view source, std::string_view source_prefix, std::string_view dest_prefix,
                     std::string& destination);

}  // namespace replivo
