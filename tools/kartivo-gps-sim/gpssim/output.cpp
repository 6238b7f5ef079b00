/*
 * Delivers bytes to a descriptor at their due time, and sets up the pseudo-terminal that can
 * receive them. PacedWriter turns session time into clock time, sleeps on its Clock if the moment
 * is still ahead, and then hands the bytes to its ByteSink. CPseudoTerminal owns both of its
 * descriptors: open() must succeed before they are usable, and waitDrained() lets a reader finish
 * before close() ends the session.
 */
#include "gpssim/output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace gpssim {

bool FdSink::write(std::string_view bytes, std::string& error) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full non-blocking descriptor is no error. The wait is limited to 100 ms, and the write is
    // tried again whatever poll() reports.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd_, POLLOUT, 0};
      ::poll(&pfd, 1, 100);
      continue;
    }
    error = "cannot write to " + name_ + ": " + (n < 0 ? std::strerror(errno) : "nothing written");
    return false;
  }
  return true;
}

double SteadyClock::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepUntil(double seconds) {
  using namespace std::chrono;
  const auto due = steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double>(seconds)));
  std::this_thread::sleep_until(due);
}

bool PacedWriter::writeAt(double sessionSeconds, std::string_view bytes, std::string& error) {
  if (speed_ > 0) {
    if (!started_) {
      started_ = true;
      // Places session time 0 on the clock so that the first piece is due at once, whatever its
      // session time. At speed 2, a piece 10 s later in the session goes out 5 s after it.
      origin_ = clock_.now() - sessionSeconds / speed_;
    }
    const double due = origin_ + sessionSeconds / speed_;
    if (clock_.now() < due) clock_.sleepUntil(due);
  }
  return sink_.write(bytes, error);
}

CPseudoTerminal::~CPseudoTerminal() { close(); }

bool CPseudoTerminal::open(std::string& error) {
  // Opening again first releases the previous pair.
  close();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    error = std::string("cannot unlock the pseudo-terminal: ") + std::strerror(errno);
    close();
    return false;
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
    close();
    return false;
  }
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY);
  termios tio{};
  if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) {
    // The message is built before close(), which clears slavePath_ and may change errno.
    error = "cannot open " + slavePath_ + ": " + std::strerror(errno);
    close();
    return false;
  }
  ::cfmakeraw(&tio);
  if (::tcsetattr(slave_, TCSANOW, &tio) != 0) {
    error = "cannot make " + slavePath_ + " raw: " + std::strerror(errno);
    close();
    return false;
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  return true;
}

int CPseudoTerminal::pending() const {
  int n = 0;
  if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &n) != 0) return 0;
  return n;
}

void CPseudoTerminal::waitDrained(double stallSeconds) const {
  using namespace std::chrono;
  // Bytes just written may still be on their way to the slave's queue, so an empty queue
  // counts only once it has stayed empty for a while.
  constexpr int EmptyChecks = 5;
  int empty = 0;
  int last = -1;
  auto lastProgress = steady_clock::now();
  while (empty < EmptyChecks) {
    // Five empty checks, 20 ms apart, make up the 100 ms of quiet.
    std::this_thread::sleep_for(milliseconds(20));
    const int now = pending();
    empty = now == 0 ? empty + 1 : 0;
    // Only a shrinking queue counts as progress; one that holds steady or grows lets the stall
    // time run on.
    if (last < 0 || now < last)
      lastProgress = steady_clock::now();
    else if (duration<double>(steady_clock::now() - lastProgress).count() >= stallSeconds)
      return;
    last = now;
  }
}

void CPseudoTerminal::close() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  // Resetting both to -1 makes a repeated close(), such as the destructor's, do nothing.
  slave_ = master_ = -1;
  slavePath_.clear();
}

}  // namespace gpssim
