#pragma once
// Time as the screens see it: the device clock, the UTC time of day and a blocking sleep.
// Tests put a FakeClock in place of the system one, so sleeps take no real time.

#include <cstdint>
#include <vector>

namespace platform {

struct UtcTimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int milliseconds = 0;
  // hour x 3600 + minute x 60 + second
  std::uint32_t secondsOfDay() const { return static_cast<std::uint32_t>(hour * 3600 + minute * 60 + second); }
  bool operator==(const UtcTimeOfDay&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The device clock: local time in whole seconds since 1970 (the local offset added),
  // as a 32-bit value that wraps.
  virtual std::uint32_t deviceSeconds() = 0;
  virtual UtcTimeOfDay utcTimeOfDay() = 0;
  // Blocks the calling thread (the user interface: timers do not fire meanwhile).
  virtual void sleep(std::uint32_t milliseconds) = 0;
  // Milliseconds on a clock that never goes back, for rates and periods; a clock that
  // does not say has the device clock's whole seconds.
  virtual std::int64_t milliseconds() { return static_cast<std::int64_t>(deviceSeconds()) * 1000; }
};

class SystemClock : public Clock {
 public:
  std::uint32_t deviceSeconds() override;
  UtcTimeOfDay utcTimeOfDay() override;
  void sleep(std::uint32_t milliseconds) override;
  std::int64_t milliseconds() override;
};

// Virtual time: milliseconds since 1970 UTC, moved by advance() and by sleep().
class FakeClock : public Clock {
 public:
  explicit FakeClock(std::int64_t utcMilliseconds = 0, int localOffsetSeconds = 0)
      : now_(utcMilliseconds), offset_(localOffsetSeconds) {}
  std::uint32_t deviceSeconds() override;
  UtcTimeOfDay utcTimeOfDay() override;
  void sleep(std::uint32_t milliseconds) override;
  std::int64_t milliseconds() override { return now_; }

  void advance(std::int64_t milliseconds) { now_ += milliseconds; }
  void set(std::int64_t utcMilliseconds) { now_ = utcMilliseconds; }
  std::int64_t now() const { return now_; }
  void setLocalOffset(int seconds) { offset_ = seconds; }
  // Every sleep asked for, in order.
  const std::vector<std::uint32_t>& sleeps() const { return sleeps_; }

 private:
  std::int64_t now_;
  int offset_;
  std::vector<std::uint32_t> sleeps_;
};

// The program's clock: the system clock unless setClock put another in its place
// (nullptr goes back to the system clock).
Clock& clock();
void setClock(Clock* clock);

}  // namespace platform
