// replivo-update started with some of its standard descriptors closed, as
// schedulers and `cmd >&-` do: no file it opens may take their numbers, or
// what it prints would land in the user's files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "cli/tests/cli_test_support.h"

namespace replivo::cli {
namespace {

using namespace test;

// The last bytes of `data`, printable.
std::string TerminalSafeTail(const std::string& data) {
  std::string tail;
  for (const char c : data.substr(data.size() > 40 ? data.size() - 40 : 0)) {
    tail += (c >= 0x20 && c < 0x7f) ? std::string(1, c) : "\\x" + std::to_string(static_cast<unsigned char>(c));
  }
  return tail;
}

struct ClosedCase {
  std::array<bool, 3> closed;
  std::vector<std::string> options;
};

TEST(StandardStreamsTest, ClosedDescriptorsAreNeverTakenByTheCopies) {
  const ClosedCase cases[] = {
      {{true, true, true}, {"--events"}},
      {{false, true, false}, {"--events"}},
      {{true, true, false}, {}},
      {{false, true, true}, {"-v"}},
      {{false, false, true}, {}},
  };
  for (const ClosedCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "closed " << c.closed[0] << c.closed[1] << c.closed[2] << " "
                                      << ::testing::PrintToString(c.options));
    TempFolder tmp;
    const std::string content = Pattern(std::size_t{3} << 20);
    WriteFile(tmp / "src/big.bin", content);
    for (int i = 0; i < 4; ++i) WriteFile(tmp / "src/small" + std::to_string(i), Pattern(1000, i));
    // A copy that fails: its error line goes to stderr (or the events).
    WriteFile(tmp / "src/blocked", "x");
    MakeFolders(tmp / "dst/blocked");

    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<std::string> argv = {CommandPath()};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.insert(argv.end(), {tmp / "src", tmp / "dst"});
    const pid_t pid = StartProgram(argv, {c.closed[0] ? -1 : null_in, c.closed[1] ? -1 : null_out,
                                          c.closed[2] ? -1 : err[1]});
    close(err[1]);
    close(null_in);
    close(null_out);
    const std::string errors = ReadToEnd(err[0]);
    close(err[0]);
    EXPECT_EQ(WaitForExit(pid), 1);

    // Compared whole, reported short: a copy that took in the command's
    // output is megabytes of noise.
    const std::string copied = ReadFile(tmp / "dst/big.bin");
    EXPECT_TRUE(copied == content) << "big.bin differs: " << copied.size() << " bytes, ends with '"
                                   << TerminalSafeTail(copied) << "'";
    for (int i = 0; i < 4; ++i) {
      const std::string small = ReadFile(tmp / "dst/small" + std::to_string(i));
      EXPECT_TRUE(small == Pattern(1000, i)) << "small" << i << " differs, ends with '" << TerminalSafeTail(small)
                                             << "'";
    }
    EXPECT_EQ(TreeOf(tmp / "dst"), (std::vector<std::string>{"big.bin", "blocked/", "small0", "small1", "small2",
                                                              "small3"}));
    if (!c.closed[2]) {
      const bool events = !c.options.empty() && c.options.front() == "--events";
      EXPECT_EQ(errors, events ? "" : "replivo-update: " + tmp / "src/blocked -> " + tmp / "dst/blocked" +
                                          ": Is a directory (21)\n");
    }
  }
}

}  // namespace
}  // namespace replivo::cli
