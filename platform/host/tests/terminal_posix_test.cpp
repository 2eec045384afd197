// The terminal functions on a real pseudo-terminal and on a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/host/terminal.h"

namespace replivo::host {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

TEST(Terminal, APseudoTerminalIsOneAndTellsItsWidthAPipeIsNone) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  char name[128];
  ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  winsize size{};
  size.ws_col = 37;
  size.ws_row = 10;
  ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &size), 0);
  EXPECT_TRUE(IsTerminal(slave));
  EXPECT_EQ(TerminalWidth(slave), 37);
  EXPECT_TRUE(EnableTerminalSequences(slave));
  // A terminal that tells no width (zero columns) counts as 80 wide.
  size.ws_col = 0;
  ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(TerminalWidth(slave), 80);
  close(slave);
  close(master);

  Pipe pipe;
  ASSERT_GE(pipe.write, 0);
  EXPECT_FALSE(IsTerminal(pipe.write));
  EXPECT_EQ(TerminalWidth(pipe.write), 80);
}

TEST(Terminal, WriteAllGetsEveryByteThroughAOnePagePipe) {
  Pipe pipe;
  ASSERT_GE(pipe.write, 0);
  ASSERT_GT(fcntl(pipe.write, F_SETPIPE_SZ, 4096), 0);
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
  std::string received;
  std::thread reader([&] {
    char buffer[1000];  // short reads: the writer waits on the full pipe again and again
    for (;;) {
      const ssize_t got = ::read(pipe.read, buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  const bool written = WriteAll(pipe.write, data);
  close(pipe.write);
  pipe.write = -1;
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(received, data);
}

TEST(Terminal, WriteAllReportsARefusedDescriptor) {
  Pipe pipe;
  ASSERT_GE(pipe.read, 0);
  close(pipe.read);
  pipe.read = -1;
  PrepareStandardOutput();  // a pipe without a reader must not kill the process
  EXPECT_FALSE(WriteAll(pipe.write, "lost"));
  EXPECT_FALSE(WriteAll(-1, "x"));
  EXPECT_TRUE(WriteAll(-1, ""));  // nothing to write, nothing refused
}

}  // namespace
}  // namespace replivo::host
