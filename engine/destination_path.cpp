/*
 * Builds the path by plain concatenation: no separator is added, and the source prefix is not
 * compared.
 */
#include "engine/destination_path.h"

namespace replivo {

void DestinationPath(std::string_view source, std::string_view source_prefix, std::string_view dest_prefix,
                     std::string& destination) {
  destination.assign(dest_prefix);
  destination.append(source.substr(source_prefix.size()));
}

}  // namespace replivo
