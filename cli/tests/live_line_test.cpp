// replivo-update on a real terminal (a pseudo-terminal of a given width):
// the live line fits the width with whole fields only, the listed files
// stand as whole lines above it, and the summary stands alone at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli/tests/cli_test_support.h"
#include "presenter/shorten_path.h"

namespace replivo::cli {
namespace {

using namespace test;

// A pseudo-terminal `columns` wide in raw mode, so that the bytes the
// command writes arrive as they are (no CR added before each LF).
struct Terminal {
  int master = -1;
  int slave = -1;
  explicit Terminal(int columns) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return;
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return;
    termios modes{};
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(slave, TIOCSWINSZ, &size);
  }
  ~Terminal() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

struct WidthCase {
  int columns;
  std::string first_drawing;  // the line as the pass starts
};

TEST(LiveLineTest, FitsTheTerminalWithWholeFieldsAtEveryWidth) {
  // Every field a drawing may show, each whole, in their order; a field
  // never comes without those before it. While the copies are flushed the
  // last field says so, in place of the time left and the file.
  const std::regex whole_fields(
      R"(^ *\d{1,3}%(  \d+(\.\d+)? (B|[KMGTPE]iB)( of ~?\d+(\.\d+)? (B|[KMGTPE]iB))?(  \d+/\d+ files?)"
      R"((  \d+(\.\d+)? (B|[KMGTPE]iB)/s(((  \d+(:\d\d)+ left)?(  \S.* +\d{1,3}%)?|  writing to disk))?)?)?)?$)");
  const WidthCase cases[] = {
      {20, "  0%  0 B"},
      {40, "  0%  0 B  0/12 files  0 B/s"},
      {80, "  0%  0 B  0/12 files  0 B/s"},
      {200, "  0%  0 B  0/12 files  0 B/s"},
  };
  TempFolder tmp;
  for (int i = 0; i < 12; ++i) {
    fs::test::WriteLargeFile(tmp / "src/a folder with a long name/file-" + std::to_string(i) + ".bin",
                   std::size_t{1} << (16 + i % 6));
  }
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << " columns");
    std::filesystem::remove_all(tmp / "dst");
    Terminal terminal(c.columns);
    ASSERT_GE(terminal.slave, 0) << "no pseudo-terminal";
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = StartProgram({CommandPath(), "-v", tmp / "src", tmp / "dst"}, {null, terminal.slave, err[1]});
    close(null);
    close(err[1]);
    close(terminal.slave);
    terminal.slave = -1;
    // Read until the command's end closes the terminal (EIO).
    const std::string out = ReadToEnd(terminal.master);
    const std::string errors = ReadToEnd(err[0]);
    close(err[0]);
    EXPECT_EQ(WaitForExit(pid), 0);
    EXPECT_EQ(errors, "");

    // Each erase starts a drawing, or whole lines printed above the live
    // line and then the live line again.
    std::vector<std::string> drawings, lines;
    const std::string erase = "\r\x1b[K";
    ASSERT_EQ(out.rfind(erase, 0), 0u) << out;
    for (std::size_t at = 0; at != std::string::npos;) {
      const std::size_t next = out.find(erase, at + erase.size());
      const std::string chunk = out.substr(at + erase.size(), next == std::string::npos ? next : next - at - erase.size());
      const std::size_t last_feed = chunk.rfind('\n');
      if (last_feed != std::string::npos) {
        for (const std::string& line : Lines(chunk.substr(0, last_feed + 1))) lines.push_back(line);
      }
      drawings.push_back(chunk.substr(last_feed == std::string::npos ? 0 : last_feed + 1));
      at = next;
    }
    ASSERT_GE(drawings.size(), 3u) << out;
    EXPECT_TRUE(drawings[0].starts_with("Scanning ") || drawings[0].starts_with("...")) << drawings[0];
    EXPECT_EQ(drawings[1], c.first_drawing);
    // The last erase takes the live line away for the summary.
    EXPECT_EQ(drawings.back(), "");
    for (std::size_t i = 0; i + 1 < drawings.size(); ++i) {
      const std::string& drawing = drawings[i];
      if (drawing.empty()) continue;  // a line printed while no live line stood
      EXPECT_LE(TextWidth(nullptr, drawing), c.columns - 1) << drawing;
      if (i > 0) {
        EXPECT_TRUE(std::regex_match(drawing, whole_fields)) << "'" << drawing << "'";
      }
    }
    // The last drawing before the summary's erase: the flush, where it fits.
    if (c.columns >= 80) {
      ASSERT_GE(drawings.size(), 2u);
      EXPECT_TRUE(drawings[drawings.size() - 2].ends_with("/s  writing to disk")) << drawings[drawings.size() - 2];
    }
    // Twelve files listed, each a whole line; then the summary.
    ASSERT_EQ(lines.size(), 16u) << out;
    for (int i = 0; i < 12; ++i) {
      EXPECT_TRUE(lines[i].starts_with("new a folder with a long name/file-")) << lines[i];
    }
    EXPECT_EQ(lines[12], "Files found: 12 in source, 0 in destination");
    EXPECT_TRUE(lines[15].starts_with("Time: ")) << lines[15];
  }
}

}  // namespace
}  // namespace replivo::cli
