/*
 * Carries bytes between a pseudo-terminal and the simulator. serve sleeps in poll until input
 * comes or an answer is due, then pump reads, feeds the simulator and writes what is due. open
 * must succeed before pump does anything.
 */
#include "elmsim/elm_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace elmsim {

CElmPty::~CElmPty() { close(); }

bool CElmPty::open(std::string& error) {
  close();
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    error = std::string("openpty: ") + std::strerror(errno);
    master_ = slave_ = -1;
    return false;
  }
  termios t{};
  if (tcgetattr(slave_, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  // Non-blocking mode is what ends pump's read loop once the input is drained; without it the read
  // would wait there and hold up due answers.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  slaveName_ = name;
  return true;
}

void CElmPty::close() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
  unsent_.clear();
}

int CElmPty::pump(CElmSimulator& sim, double now) {
  if (master_ < 0) return 0;
  char buffer[512];
  for (;;) {
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    sim.receive(buffer, static_cast<std::size_t>(n), now);
  }
  // Appended behind what an earlier pump could not write, so bytes keep their order.
  unsent_ += sim.takeDue(now);
  int written = 0;
  while (!unsent_.empty()) {
    ssize_t n = ::write(master_, unsent_.data(), unsent_.size());
    if (n <= 0) break;  // the client's input queue is full: the rest goes next time
    unsent_.erase(0, static_cast<std::size_t>(n));
    written += static_cast<int>(n);
  }
  return written;
}

void serve(CElmPty& pty, CElmSimulator& sim, const volatile std::sig_atomic_t* stop, double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  while (!(stop && *stop) && (seconds <= 0 || now() < seconds)) {
    // At most 50 ms, so that the stop flag and the time limit are looked at even when nothing
    // happens.
    int timeoutMs = 50;
    double due = sim.nextDue();
    if (due >= 0) {
      double wait = (due - now()) * 1000;
      // Rounded up: 3.4 ms waits 4. Cutting it to 3 would wake before the piece is due and then
      // spin with a time-out near 0.
      timeoutMs = wait <= 0 ? 0 : wait < 50 ? static_cast<int>(wait) + 1 : 50;
    }
    pollfd p{pty.masterFd(), POLLIN, 0};
    ::poll(&p, 1, timeoutMs);
    pty.pump(sim, now());
  }
}

}  // namespace elmsim
