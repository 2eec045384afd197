#include "platform/host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace replivo::host {

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, and every lower one is open by now:
    // the device lands on `fd` itself. Nothing more can be done without it.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace replivo::host
