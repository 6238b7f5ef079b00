#pragma once
// A SIGALRM every 10 ms, its handler installed without SA_RESTART, so that a blocked
// read(2), write(2), poll(2) or nanosleep(2) returns EINTR. From the third tick on, when
// the call under test has been blocked for two ticks at least, the handler runs `letThrough`
// at each tick (async-signal-safe calls only) to let the call go on.

#include <signal.h>
#include <sys/time.h>

#include <cerrno>

namespace kartivo_test {

class TickingSignal {
 public:
  explicit TickingSignal(void (*letThrough)() = nullptr) {
    ticks_ = 0;
    letThrough_ = letThrough;
    struct sigaction action = {};
    action.sa_handler = onTick;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART
    sigaction(SIGALRM, &action, &previous_);
    itimerval every{{0, 10000}, {0, 10000}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~TickingSignal() {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  TickingSignal(const TickingSignal&) = delete;
  TickingSignal& operator=(const TickingSignal&) = delete;

  static int ticks() { return ticks_; }

 private:
  static void onTick(int) {
    const int saved = errno;
    ticks_ = ticks_ + 1;
    if (ticks_ >= 3 && letThrough_) letThrough_();
    errno = saved;
  }

  static inline volatile sig_atomic_t ticks_ = 0;
  static inline void (*letThrough_)() = nullptr;
  struct sigaction previous_ {};
};

}  // namespace kartivo_test
