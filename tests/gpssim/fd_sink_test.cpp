// The simulator's output on a pipe whose reader is slow: a write blocked on the full pipe
// and interrupted by a signal goes on, every byte in order.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/ticking_signal.h"
#include "gpssim/output.h"

namespace {

int drainFd = -1;
std::size_t drainedBytes = 0;

// Once, at the third tick.
void drain() {
  if (drainFd < 0) return;
  char buffer[4096];
  for (ssize_t n; (n = ::read(drainFd, buffer, sizeof buffer)) > 0;) drainedBytes += static_cast<std::size_t>(n);
  drainFd = -1;
}

TEST(FdSink, WriteBlockedOnAFullPipeGoesOnThroughSignals) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  std::size_t filled = 0;
  const std::string block(4096, 'f');
  for (ssize_t n; (n = ::write(fds[1], block.data(), block.size())) > 0;) filled += static_cast<std::size_t>(n);
  ::fcntl(fds[1], F_SETFL, 0);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  drainFd = fds[0];
  drainedBytes = 0;

  std::string sentences;
  for (int i = 0; i < 100; ++i)
    sentences += "$GPRMC,1000" + std::to_string(10 + i % 50) + ".0,A,4712.0,N,00133.0,W*00\r\n";
  gpssim::FdSink sink(fds[1], "the pipe");
  std::string error;
  bool written;
  {
    kartivo_test::TickingSignal ticking(drain);
    written = sink.write(sentences, error);
  }
  EXPECT_TRUE(written) << error;
  EXPECT_GE(kartivo_test::TickingSignal::ticks(), 3);
  EXPECT_EQ(drainedBytes, filled);
  std::string rest;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(rest, sentences);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
