#include "presenter/pass_texts.h"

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

}  // namespace replivo
