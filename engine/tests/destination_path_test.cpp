// Where a source file lands in the destination tree.
#include "engine/destination_path.h"

#include <string>

#include <gtest/gtest.h>

namespace replivo {
namespace {

struct PathCase {
  std::string source, source_prefix, dest_prefix, expected;
};

class DestinationPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(DestinationPaths, KeepTheRestAfterTheSourcePrefix) {
  // The output starts non-empty, so the test also fails if the function appends to the string
  // instead of replacing what it held.
  std::string destination = "leftover";
  DestinationPath(GetParam().source, GetParam().source_prefix, GetParam().dest_prefix, destination);
  EXPECT_EQ(destination, GetParam().expected);
}

// In the first case, taking "/data/" off "/data/docs/a.txt" leaves "docs/a.txt", which goes behind
// "/backup/". Both prefixes end in a slash in every case, so the parts join without another.
INSTANTIATE_TEST_SUITE_P(Paths, DestinationPaths,
                         ::testing::Values(PathCase{"/data/docs/a.txt", "/data/", "/backup/", "/backup/docs/a.txt"},
                                           PathCase{"/a.txt", "/", "/backup/", "/backup/a.txt"},
                                           PathCase{"/data/a", "/data/", "/", "/a"},
                                           PathCase{"rel/x/y", "rel/", "out/", "out/x/y"}));

}  // namespace
}  // namespace replivo
