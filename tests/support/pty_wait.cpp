/*
 * Lets a test wait for bytes on a descriptor without consuming them, by asking for the queue's
 * size or by poll.
 */
#include "support/pty_wait.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>
#include <thread>

namespace testsupport {

int queuedBytes(int fd) {
  int n = 0;
  // A failed ioctl counts as nothing queued, so waitQueued keeps trying until its deadline.
  if (fd < 0 || ::ioctl(fd, FIONREAD, &n) != 0) return 0;
  return n;
}

bool waitQueued(int fd, int bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (queuedBytes(fd) < bytes) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

bool waitReadable(int fd, int timeoutMs) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

}  // namespace testsupport
