// Where a source file lands in the destination tree.
#pragma once

#include <string>
#include <string_view>

namespace replivo {

// The destination of `source`: `dest_prefix` followed by what follows
// `source_prefix` in `source`. Both prefixes end in the separator, and
// `source` begins with `source_prefix`. Written into `destination`.
void DestinationPath(std::string_view source, std::string_view source_prefix, std::string_view dest_prefix,
                     std::string& destination);

}  // namespace replivo
