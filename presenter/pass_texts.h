// The texts TReplivo makes of a file of the pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace replivo {

// "Error code number: " + code + "  " + the full source path.
std::string ErrorLine(int code, std::string_view source);

// The line that ends a pass stopped by a failure of the destination as a
// whole, in the error lines' form: "Error code number: 28  34685 files not
// tried: No space left on device".
std::string NotTriedLine(int code, std::uint64_t count);

// The from/to text's two lines begin with these.
inline constexpr std::string_view kFromPrefix = "From - ";
inline constexpr std::string_view kToPrefix = "To - ";

// kFromPrefix + source + "\r\n" + kToPrefix + destination (both already
// shortened), written into `text`.
void FromToText(std::string_view source, std::string_view destination, std::string& text);

}  // namespace replivo
