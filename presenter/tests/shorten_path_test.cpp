#include "presenter/shorten_path.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/testing/temp_folder.h"

namespace replivo {
namespace {

// The cases are written with '/'; they run in the platform's spelling.
using fs::test::Native;

struct CutCase {
  std::string before;
  std::string after;
};

class CutFirstFolderCases : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutFirstFolderCases, DropsOneFolder) {
  std::string folder = Native(GetParam().before);
  CutFirstFolder(folder);
  EXPECT_EQ(folder, Native(GetParam().after)) << "from " << GetParam().before;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, CutFirstFolderCases,
    ::testing::Values(CutCase{"/", ""}, CutCase{"", ""}, CutCase{"/a/b/", "/.../b/"},
                      CutCase{"/.../b/c/", "/.../c/"}, CutCase{"/a/", "/.../"}, CutCase{"a/b/", ".../b/"},
                      CutCase{".../b/", ".../"}, CutCase{".../", ""}, CutCase{"a/", ".../"},
                      // A folder whose name begins with a full stop is not a mark.
                      CutCase{"/.a/b/", "/.../b/"}, CutCase{".a/b/c/", ".../b/c/"},
                      CutCase{"/.../.a/b/", "/.../b/"}, CutCase{"/../x/", "/.../x/"},
                      CutCase{"/.config/", "/.../"}));

// Each case: a path and the widths at which each shorter form first shows,
// as (width, expected) pairs; character counts, no measuring context.
struct ShortenCase {
  std::string path;
  std::vector<std::pair<int, std::string>> forms;
};

class ShortenPathSequences : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenPathSequences, CutsFoldersFromTheFrontUntilItFits) {
  for (const auto& [width, expected] : GetParam().forms) {
    EXPECT_EQ(ShortenPath(Native(GetParam().path), nullptr, width), Native(expected)) << "width " << width;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ShortenPathSequences,
    ::testing::Values(
        ShortenCase{"/home/ann/Dir/Sub/file.txt",
                    {{100, "/home/ann/Dir/Sub/file.txt"},
                     {26, "/home/ann/Dir/Sub/file.txt"},
                     {25, "/.../ann/Dir/Sub/file.txt"},
                     {24, "/.../Dir/Sub/file.txt"},
                     {21, "/.../Dir/Sub/file.txt"},
                     {20, "/.../Sub/file.txt"},
                     {16, "/.../file.txt"},
                     {13, "/.../file.txt"},
                     {12, ".../file.txt"},
                     {11, "file.txt"},
                     {0, "file.txt"},
                     {-5, "file.txt"}}},
        // The bare name comes back even when it is wider than the limit.
        ShortenCase{"/a/a-very-long-file-name.txt",
                    {{28, "/a/a-very-long-file-name.txt"}, {27, "a-very-long-file-name.txt"},
                     {5, "a-very-long-file-name.txt"}}},
        ShortenCase{"rel/dir/f", {{9, "rel/dir/f"}, {8, ".../f"}, {5, ".../f"}, {4, "f"}}},
        ShortenCase{"/f", {{2, "/f"}, {1, "f"}}},
        ShortenCase{"name-only", {{0, "name-only"}}},
        // A hidden folder is a folder like any other.
        ShortenCase{"/home/.cache/app/f",
                    {{18, "/home/.cache/app/f"}, {17, "/.../.cache/app/f"}, {16, "/.../app/f"}}},
        // A path that ends in the separator has an empty name.
        ShortenCase{"/x/y/", {{5, "/x/y/"}, {4, ".../"}, {3, ""}}},
        // UTF-8 sequences count as one character each.
        ShortenCase{"/d\xc3\xa9j\xc3\xa0/f", {{7, "/d\xc3\xa9j\xc3\xa0/f"}, {6, "/.../f"}}}));

// A drive stays in front while the folders after it go, and goes with the
// last of them; a colon with nothing after it but the name ends the folder
// part too. On POSIX a colon is an ordinary character of a name.
TEST(ShortenPath, ADriveStaysInFrontUntilOnlyTheNameIsLeft) {
  const std::vector<std::pair<int, std::string>> forms = fs::test::kWindows
      ? std::vector<std::pair<int, std::string>>{{33, "C:\\Program Files\\Dir\\Sub\\file.txt"},
                                                 {32, "C:\\...\\Dir\\Sub\\file.txt"},
                                                 {22, "C:\\...\\Sub\\file.txt"},
                                                 {18, "C:\\...\\file.txt"},
                                                 {14, "...\\file.txt"},
                                                 {11, "file.txt"}}
      : std::vector<std::pair<int, std::string>>{{33, "C:/Program Files/Dir/Sub/file.txt"},
                                                 {32, ".../Dir/Sub/file.txt"},
                                                 {19, ".../Sub/file.txt"},
                                                 {15, ".../file.txt"},
                                                 {11, "file.txt"}};
  for (const auto& [width, expected] : forms) {
    EXPECT_EQ(ShortenPath(fs::test::Native("C:/Program Files/Dir/Sub/file.txt"), nullptr, width), expected)
        << "width " << width;
  }
  if (fs::test::kWindows) {
    EXPECT_EQ(ShortenPath("C:file.txt", nullptr, 10), "C:file.txt");
    EXPECT_EQ(ShortenPath("C:file.txt", nullptr, 9), "file.txt");
    EXPECT_EQ(ShortenPath("C:\\f", nullptr, 3), "C:f");
    EXPECT_EQ(ShortenPath("C:\\f", nullptr, 2), "f");
  } else {
    EXPECT_EQ(ShortenPath("C:file.txt", nullptr, 1), "C:file.txt");
  }
}

TEST(ShortenPath, MeasuresWithTheContextWhenThereIsOne) {
  struct TenPixels final : host::TextMeasurer {
    int Width(std::string_view text) override { return static_cast<int>(text.size()) * 10; }
  } measurer;
  EXPECT_EQ(ShortenPath(Native("/home/ann/f.txt"), &measurer, 150), Native("/home/ann/f.txt"));
  EXPECT_EQ(ShortenPath(Native("/home/ann/f.txt"), &measurer, 149), Native("/.../ann/f.txt"));
  EXPECT_EQ(ShortenPath(Native("/home/ann/f.txt"), &measurer, 100), Native("/.../f.txt"));
  EXPECT_EQ(ShortenPath(Native("/home/ann/f.txt"), &measurer, 99), Native(".../f.txt"));
  EXPECT_EQ(TextWidth(&measurer, "abc"), 30);
  EXPECT_EQ(TextWidth(nullptr, "abc"), 3);
}

// A measurer whose widths add up in 1/64 pixel and are rounded once over
// the whole text, with uneven advances so that rounding pieces separately
// would go wrong; '~' cannot be summed, so texts holding it are measured
// whole only. Widths summed from pieces must equal whole-text widths.
struct FractionalAdvances final : host::TextMeasurer {
  bool sums = true;
  static std::int64_t Advance(char c) { return 300 + (static_cast<unsigned char>(c) * 37) % 200; }
  int Width(std::string_view text) override {
    std::int64_t sum = 0;
    for (const char c : text) sum += Advance(c);
    return RoundUnits(sum);
  }
  std::optional<std::int64_t> Units(std::string_view text) override {
    if (!sums || text.find('~') != std::string_view::npos) return std::nullopt;
    std::int64_t sum = 0;
    for (const char c : text) sum += Advance(c);
    return sum;
  }
  int RoundUnits(std::int64_t units) const override { return static_cast<int>((units + 32) / 64); }
};

TEST(ShortenPath, SummedWidthsCutLikeWholeTextWidths) {
  FractionalAdvances summing;
  FractionalAdvances whole;
  whole.sums = false;
  for (const char* path : {"/home/ann/Dir/Sub/file.txt", "/work/bench/small-100000/d01/d02/f000123.dat",
                           "rel/dir/sub/f", "/.../x/.../y/f", "/a/.../b/", "/x/y/", "/f", "name-only",
                           "/home/~ann/Dir/f.txt", "/home/ann/f~1.txt", "C:/Program Files/Dir/Sub/file.txt",
                           "//two//separators/f", "/d\xc3\xa9j\xc3\xa0/f"}) {
    const std::string native = Native(path);
    for (int width = -1; width <= whole.Width(native) + 1; ++width) {
      EXPECT_EQ(ShortenPath(native, &summing, width), ShortenPath(native, &whole, width))
          << native << " at width " << width;
    }
  }
}

// One shortener takes many paths, mostly of the folder it shortened last:
// what it keeps of that folder must never leak into a path of another
// folder, or into a name that can only be measured whole.
TEST(PathShortener, ShortensEachPathOfASequenceAsAloneWithEveryMeasurer) {
  const std::vector<std::string> sequence = {
      "/home/ann/Dir/Sub/a.txt", "/home/ann/Dir/Sub/a-much-longer-name.txt", "/home/ann/Dir/Sub/f~1.txt",
      "/home/ann/Dir/b.txt",     "/home/ann/Dir/Sub/c.txt",                   "/home/ann/Dir/Sub/",
      "top.txt",                 "/home/ann/Dir/Sub/d.txt",                   "/home/~ann/Dir/e.txt",
      "/home/~ann/Dir/f.txt",    "rel/dir/g",                                 "rel/dir/h-longer",
      "/.../x/.../y/i",          "/.../x/.../y/j",                            "//two//separators/k",
      "C:/Program Files/Dir/l",  "C:/Program Files/Dir/mm",                   "C:m",
      "/d\xc3\xa9j\xc3\xa0/n",   "/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/o"};
  FractionalAdvances summing;
  FractionalAdvances whole;
  whole.sums = false;
  struct TenPixels final : host::TextMeasurer {
    int Width(std::string_view text) override { return static_cast<int>(text.size()) * 10; }
  } ten;
  for (host::TextMeasurer* measurer : std::vector<host::TextMeasurer*>{nullptr, &summing, &whole, &ten}) {
    for (int width = -1; width <= 700; width += measurer == nullptr ? 1 : 7) {
      PathShortener shortener(measurer, width);
      for (const std::string& path : sequence) {
        const std::string native = Native(path);
        EXPECT_EQ(shortener.Shorten(native), ShortenPath(native, measurer, width))
            << native << " at width " << width << " after the paths before it";
      }
    }
  }
}

}  // namespace
}  // namespace replivo
