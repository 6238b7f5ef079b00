/*
 * Drives the car round the circuit in real time on a pseudo-terminal while answering what the
 * client writes. One poll loop waits until the next fix is due or bytes arrive; input goes through
 * the receiver, whose answer shares the sink with the sentences. The receiver's rate is read back
 * after input, so a change by the client restarts the fix schedule.
 */
#include "gpssim/ublox_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "gpssim/launch.h"

namespace gpssim {

std::string ubloxSentences(const CGpsSimulator& sim, double seconds, bool gsv) {
  // The car's place starts over at the session's length, while the clock time below runs on and
  // wraps after one day, 8640000 hundredths.
  const SimFix fix = sim.fixAt(std::fmod(seconds, sim.durationSeconds()));
  SimFix timed = fix;
  const std::int64_t hundredths =
      (sim.options().startTenths * 10 + static_cast<std::int64_t>(std::llround(seconds * 100))) % 8640000;
  timed.report.tenthsOfDay = hundredths / 10;
  const std::string time = nmeaTimeHundredths(hundredths);
  std::string out = ggaSentence(timed.report, time);
  if (sim.options().gsa) out += gsaSentence(timed.report);
  if (gsv && hundredths % 100 == 0) out += gsvSentences(timed.report);
  out += rmcSentence(timed.report, time);
  return out;
}

bool serveUblox(CGpsSimulator& sim, CUbloxReceiver& receiver, CPseudoTerminal& terminal,
                const volatile std::sig_atomic_t* stop, std::string& error) {
  SteadyClock clock;
  FdSink sink(terminal.masterFd(), terminal.slavePath());
  const double origin = clock.now();
  // Fix instants are whole multiples of the period, so 10 Hz fixes fall on tenths.
  long long step = 0;  // fixes at the current rate so far
  int rate = receiver.rateHz();
  double base = 0;  // session time the current rate started at
  while (!(stop && *stop)) {
    // Counted from base instead of added up, so rounding does not build into a drift.
    const double due = base + static_cast<double>(step) / rate;
    const double wait = due - (clock.now() - origin);
    pollfd p{terminal.masterFd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, wait > 0 ? static_cast<int>(std::ceil(wait * 1000)) : 0);
    if (ready < 0 && errno != EINTR) {
      error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    if (ready > 0 && (p.revents & POLLIN)) {
      std::uint8_t buffer[512];
      const ssize_t n = ::read(terminal.masterFd(), buffer, sizeof buffer);
      if (n > 0) {
        const std::string answer = receiver.receive(buffer, static_cast<std::size_t>(n));
        if (!answer.empty() && !sink.write(answer, error)) return false;
        if (receiver.rateHz() != rate) {
          // The new rate from the next whole period on.
          const double now = clock.now() - origin;
          rate = receiver.rateHz();
          // A change to 10 Hz at 3.27 s gives ceil(32.7) / 10 = 3.3 s.
          base = std::ceil(now * rate) / rate;
          step = 0;
        }
      }
      continue;
    }
    // A signal can end poll early; then the loop waits again.
    if (clock.now() - origin + 1e-4 < due) continue;
    if (!sink.write(ubloxSentences(sim, due, receiver.gsv()), error)) return false;
    ++step;
  }
  return true;
}

}  // namespace gpssim
