// The texts TReplivo makes of a file of the pass.
#pragma once

#include <string>
#include <string_view>

namespace replivo {

// "Error code number: " + code + "  " + the full source path.
std::string ErrorLine(int code, std::string_view source);

// "From - " + source + "\r\n" + "To - " + destination (both already shortened),
// written into `text`.
void FromToText(std::string_view source, std::string_view destination, std::string& text);

}  // namespace replivo
