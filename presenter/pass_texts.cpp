/*
 * Builds the error lines and the two-line from/to text of a pass by joining their parts in order.
 */
#include "presenter/pass_texts.h"

#include "platform/fs/file_system.h"

namespace replivo {

std::string ErrorLine(int code, std::string_view source) {
  std::string line = "Error code number: ";
  line += std::to_string(code);
  line += "  ";
  line += source;
  return line;
}

std::string NotTriedLine(int code, std::uint64_t count) {
  std::string line = "Error code number: ";
  line += std::to_string(code);
  line += "  ";
  line += std::to_string(count);
  // Only a count of exactly 1 takes the singular; 0 reads "0 files not tried: ".
  line += count == 1 ? " file not tried: " : " files not tried: ";
  line += fs::ErrorMessage(code);
  return line;
}

void FromToText(std::string_view source, std::string_view destination, std::string& text) {
  // assign overwrites `text` first, so neither path may be a view into it.
  text.assign(kFromPrefix).append(source).append("\r\n").append(kToPrefix).append(destination);
}

}  // namespace replivo
