/*
 * Implements the system clock, the fake clock and the global switch between them. Both clocks turn
 * UTC milliseconds into a time of day through one helper. Callers reach the installed clock
 * through clock(), which looks it up on each call, so a change made by setClock takes effect at
 * the next call.
 */
#include "platform/clock.h"

#include <sys/time.h>
#include <time.h>

#include <cerrno>

namespace platform {

namespace {

UtcTimeOfDay timeOfDay(std::int64_t utcMilliseconds) {
  constexpr std::int64_t day = 86400000;
  std::int64_t ms = utcMilliseconds % day;
  // The remainder takes the sign of the dividend, so a time before 1970 needs a day added: -1 ms
  // becomes 86399999, which is 23:59:59.999.
  if (ms < 0) ms += day;
  UtcTimeOfDay t;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.milliseconds = static_cast<int>(ms % 1000);
  return t;
}

SystemClock systemClock;
Clock* current = nullptr;

}  // namespace

std::uint32_t SystemClock::deviceSeconds() {
  const time_t now = ::time(nullptr);
  tm local{};
  long offset = 0;
  if (::localtime_r(&now, &local)) offset = local.tm_gmtoff;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(now) + offset);
}

UtcTimeOfDay SystemClock::utcTimeOfDay() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return timeOfDay(static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

std::int64_t SystemClock::milliseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClock::sleep(std::uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal ends nanosleep early with the unslept time stored in left, so the loop sleeps just
  // the rest.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::uint32_t FakeClock::deviceSeconds() {
  // Division truncates toward zero; the correction rounds down instead, so -1500 ms gives -2, not
  // -1.
  std::int64_t seconds = now_ / 1000 - (now_ % 1000 < 0 ? 1 : 0);
  return static_cast<std::uint32_t>(seconds + offset_);
}

UtcTimeOfDay FakeClock::utcTimeOfDay() { return timeOfDay(now_); }

void FakeClock::sleep(std::uint32_t milliseconds) {
  sleeps_.push_back(milliseconds);
  now_ += milliseconds;
}

Clock& clock() { return current ? *current : systemClock; }
void setClock(Clock* clock) { current = clock; }

}  // namespace platform
