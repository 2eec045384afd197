#include "cli/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "cli/tests/cli_test_support.h"

namespace replivo::cli {
namespace {

using test::Lines;
using test::ReadToEnd;

struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseWrite();
    close(fds[0]);
  }
  void CloseWrite() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  int read_end() const { return fds[0]; }
  int write_end() const { return fds[1]; }
  int fds[2] = {-1, -1};
};

TEST(ConsoleTest, TheStatusLineStepsAsideForEveryLine) {
  Pipe out, err;
  {
    Console console(out.write_end(), err.write_end(), /*live=*/true);
    console.Out("before any status");
    console.Status(" 10%  1/10 files");
    console.Err("Error code number: 2  /a");
    console.Status(" 20%  2/10 files");
    console.Out("Files found: ...");
    console.ClearStatus();
    console.ClearStatus();  // nothing left to take away
  }
  out.CloseWrite();
  err.CloseWrite();
  EXPECT_EQ(ReadToEnd(out.read_end()),
            "before any status\n"
            "\r\x1b[K 10%  1/10 files"
            "\r\x1b[K"               // away for the error line on stderr
            " 10%  1/10 files"       // and back
            "\r\x1b[K 20%  2/10 files"
            "\r\x1b[KFiles found: ...\n 20%  2/10 files"
            "\r\x1b[K");
  EXPECT_EQ(ReadToEnd(err.read_end()), "Error code number: 2  /a\n");
}

TEST(ConsoleTest, WithoutATerminalThereIsNoStatusLine) {
  Pipe out, err;
  {
    Console console(out.write_end(), err.write_end(), /*live=*/false);
    console.Status("never shown");
    console.Err("an error");
    console.Out("a summary");
    console.ClearStatus();
  }
  out.CloseWrite();
  err.CloseWrite();
  EXPECT_EQ(ReadToEnd(out.read_end()), "a summary\n");
  EXPECT_EQ(ReadToEnd(err.read_end()), "an error\n");
}

// Line i of the writer `tag`: its tag, its number, and up to 9000 bytes more.
std::string NumberedLine(char tag, int i) {
  std::string line(1, tag);
  line.append(std::to_string(i)).push_back(' ');
  line.append(static_cast<std::size_t>(i % 7) * 1500, tag);
  return line;
}

TEST(ConsoleThreadingTest, LinesFromTwoThreadsNeverMix) {
  Pipe out, err;
  std::string received;
  // The reader runs alongside, so that the writers meet a pipe that fills
  // and empties and partial writes can happen.
  std::thread reader([&] { received = ReadToEnd(out.read_end()); });
  constexpr int kLines = 1000;
  {
    Console console(out.write_end(), err.write_end(), /*live=*/false);
    auto writer = [&console](char tag) {
      for (int i = 0; i < kLines; ++i) {
        // Some lines are far longer than a pipe's atomic write.
        console.Out(NumberedLine(tag, i));
      }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
  }
  out.CloseWrite();
  reader.join();

  int next[2] = {0, 0};
  for (const std::string& line : Lines(received)) {
    ASSERT_FALSE(line.empty());
    const char tag = line[0];
    ASSERT_TRUE(tag == 'a' || tag == 'b') << line.substr(0, 40);
    const int i = next[tag - 'a']++;
    ASSERT_EQ(line, NumberedLine(tag, i))
        << "line " << i << " of " << tag << " is broken";
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

}  // namespace
}  // namespace replivo::cli
