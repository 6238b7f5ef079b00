// Reads and writes that a signal interrupts while they wait on a pipe.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/read_all.h"
#include "common/write_all.h"
#include "support/ticking_signal.h"

namespace {

// What the third tick does: writes the payload into the pipe and closes it, or drains the
// pipe.
int pipeToFill = -1;
const char* payload = nullptr;
std::size_t payloadSize = 0;
int pipeToDrain = -1;
char drained[1 << 20];
std::size_t drainedSize = 0;

void fillPipe() {
  if (pipeToFill < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(pipeToFill, payload, payloadSize);
  ::close(pipeToFill);
  pipeToFill = -1;
}

void drainPipe() {
  if (pipeToDrain < 0) return;
  ssize_t n;
  while (drainedSize < sizeof drained &&
         (n = ::read(pipeToDrain, drained + drainedSize, sizeof drained - drainedSize)) > 0)
    drainedSize += static_cast<std::size_t>(n);
  pipeToDrain = -1;  // once
}

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) read = fds[0], write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

TEST(InterruptedRead, BlockedReadsGoOnAfterEachSignal) {
  const std::string text = "$GPRMC,100000.0,A,4712.000,N,00133.000,W,10.0,90.0,010626,,,A*00\r\n";
  // Both readers: to the end, and one read.
  for (const bool toEnd : {true, false}) {
    SCOPED_TRACE(toEnd ? "readToEnd" : "readSome");
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    payload = text.data();
    payloadSize = text.size();
    pipeToFill = pipe.write;
    pipe.write = -1;  // the handler closes it
    std::string got;
    bool ok;
    {
      kartivo_test::TickingSignal timer(fillPipe);
      if (toEnd) {
        ok = kartivo::readToEnd(pipe.read, [&](std::string_view chunk) {
          got.append(chunk);
          return true;
        });
      } else {
        char buffer[256];
        const ssize_t n = kartivo::readSome(pipe.read, buffer, sizeof buffer);
        ok = n > 0;
        if (ok) got.assign(buffer, static_cast<std::size_t>(n));
      }
    }
    EXPECT_TRUE(ok) << std::strerror(errno);
    EXPECT_GE(kartivo_test::TickingSignal::ticks(), 3);
    EXPECT_EQ(got, text);
  }
}

TEST(InterruptedWrite, BlockedWriteGoesOnAfterEachSignal) {
  Pipe pipe;
  ASSERT_GE(pipe.read, 0);
  // The pipe full, so that the next write blocks until the handler drains it.
  ::fcntl(pipe.write, F_SETFL, O_NONBLOCK);
  std::size_t filled = 0;
  const std::string block(4096, 'f');
  for (ssize_t n; (n = ::write(pipe.write, block.data(), block.size())) > 0;) filled += static_cast<std::size_t>(n);
  ::fcntl(pipe.write, F_SETFL, 0);
  ::fcntl(pipe.read, F_SETFL, O_NONBLOCK);
  drainedSize = 0;
  pipeToDrain = pipe.read;

  const std::string record(8192, 'r');
  std::size_t written = 0;
  bool ok;
  {
    kartivo_test::TickingSignal timer(drainPipe);
    ok = kartivo::writeAll(pipe.write, record, &written);
  }
  pipeToDrain = -1;
  EXPECT_TRUE(ok) << std::strerror(errno);
  EXPECT_GE(kartivo_test::TickingSignal::ticks(), 3);
  EXPECT_EQ(written, record.size());
  EXPECT_EQ(drainedSize, filled);
  std::string rest;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe.read, buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(rest, record);
}

TEST(ReadToEnd, StopsWhereTheConsumerSaysAndReportsReadErrors) {
  Pipe pipe;
  ASSERT_GE(pipe.read, 0);
  ASSERT_TRUE(kartivo::writeAll(pipe.write, std::string(1000, 'x')));
  // The pipe stays open and empty after the first chunk: one more read would fail (EAGAIN).
  ::fcntl(pipe.read, F_SETFL, O_NONBLOCK);
  int chunks = 0;
  EXPECT_TRUE(kartivo::readToEnd(pipe.read, [&](std::string_view) { return ++chunks < 1; }));
  EXPECT_EQ(chunks, 1);

  errno = 0;
  EXPECT_FALSE(kartivo::readToEnd(-1, [](std::string_view) { return true; }));
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
