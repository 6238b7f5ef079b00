#pragma once
// The core of kartivo-perf: the performance engine run over a recorded NMEA stream as the
// screen runs it: the bytes go into the parser whole, and every fix it completes gets its
// own tick, in order. Go is pressed just before a chosen
// tick; the device clock of the 4 s start rule is the session's own GPS clock (whole
// seconds of the latest GGA time, a day added after midnight).

#include <cstddef>
#include <cstdint>
#include <string>

#include <vector>
#include "step_trigger.h"

#include "gps/fix_queue.h"
#include "gps/nmea_parser.h"
#include "performance/perf_engine.h"

namespace perf {

// When Go is pressed: before the N-th tick (from 1), or before the first tick whose fix
// time (UTC, GGA) is at or after a time of day.
// Go: before the first tick unless told otherwise.
struct GoTrigger : tools::StepTrigger {
  GoTrigger() {
    kind = AtStep;
    step = 1;
  }
};

// "N" (N >= 1) or "HH:MM:SS"; false for anything else.
inline bool parseGoTrigger(const std::string& text, GoTrigger& trigger) {
  return tools::parseStepTrigger(text, trigger);
}
// "0-100", "0-200", "400m", "1000m", "intermediate"; false for anything else.
bool parseTestName(const std::string& text, PerfTest& test);

struct PerfOptions {
  PerfTest test = PerfTest::ZeroTo100;
  int from = 60;
  int step = 20;
  GoTrigger goAt;
  bool checkSignal = true;
  bool rollout = false;  // the clock starts after the first 0.3 m
};

class CPerfRun {
 public:
  explicit CPerfRun(const PerfOptions& options);

  // Any number of bytes, in any pieces.
  void feed(const std::uint8_t* bytes, std::size_t count);

  const PerfEngine& engine() const { return engine_; }
  long ticks() const { return ticks_; }
  bool goPressed() const { return goPressed_; }
  long startTick() const { return startTick_; }  // 0 before the start
  bool ended() const { return ended_; }

  // What the screen shows at the end: the result line (tests 0 to 3, English), or one line
  // per row of the intermediate table, its two cells joined by ';'.
  std::vector<std::string> resultLines() const;

 private:
  void tick(const GpsFix& fix);

  PerfOptions options_;
  CNmeaParser parser_;
  PerfEngine engine_;
  long ticks_ = 0;
  bool goPressed_ = false;
  long startTick_ = 0;
  bool ended_ = false;
  std::uint32_t clock_ = 0;  // GPS seconds, continued across midnight
};

// "60-80 km/h;1.9 sec."
std::string intermediateLine(const IntermediateRow& row);

}  // namespace perf
