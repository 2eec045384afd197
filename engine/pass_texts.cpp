/*
 * Builds the texts and paths by plain string appends; FromToText and DestinationPath overwrite the
 * caller's string, so its storage can serve again.
 */
#include "engine/pass_texts.h"

namespace replivo {

std::string ErrorLine(int code, std::string_view source) {
  std::string line = "Error code number: ";
  line += std::to_string(code);
  line += "  ";
  line += source;
  return line;
}

void FromToText(std::string_view source, std::string_view destination, std::string& text) {
  text.assign(kFromPrefix).append(source).append("\r\n").append(kToPrefix).append(destination);
}

void DestinationPath(std::string_view source, std::string_view source_prefix, std::string_view dest_prefix,
                     std::string& destination) {
  destination.assign(dest_prefix);
  // Prefixes "/a/" and "/b/" turn "/a/x/f" into "/b/x/f".
  destination.append(source.substr(source_prefix.size()));
}

}  // namespace replivo
