/*
 * Drives the performance engine from raw NMEA bytes. feed passes them through the parser and hands
 * each completed fix to tick, which builds the engine's input, presses Go when due and notes the
 * ticks where the run starts and ends. resultLines then turns the engine's final state into text,
 * so it is meant for after the last feed.
 */
#include "perf_run.h"

#include "common/numtext.h"

namespace perf {

bool parseTestName(const std::string& text, PerfTest& test) {
  static const struct {
    const char* name;
    PerfTest test;
  } names[] = {{"0-100", PerfTest::ZeroTo100},
               {"0-200", PerfTest::ZeroTo200},
               {"400m", PerfTest::Distance400},
               {"1000m", PerfTest::Distance1000},
               {"intermediate", PerfTest::Intermediate}};
  for (const auto& n : names) {
    if (text == n.name) {
      test = n.test;
      return true;
    }
  }
  return false;
}

CPerfRun::CPerfRun(const PerfOptions& options) : options_(options) {
  engine_.testKind = options_.test;
  engine_.fromSpeed = options_.from;
  engine_.stepSpeed = options_.step;
  engine_.rollout = options_.rollout;
}

void CPerfRun::feed(const std::uint8_t* bytes, std::size_t count) {
  CFixQueue fixes(parser_);  // for this call only: a run stays movable
  fixes.feed(bytes, count);
  fixes.consume([this](const GpsFix& fix) { tick(fix); });
}

void CPerfRun::tick(const GpsFix& fix) {
  ++ticks_;
  PerfTickInput in;
  in.fix = fix;
  in.fixTime = ggaTimeOfDay(in.fix);
  in.checkSignal = options_.checkSignal;
  const std::uint32_t seconds = in.fixTime / 100u;
  // The first tick takes the GPS time as it is; later ones continue from the previous value, so
  // that midnight does not set the clock back: after 86399 (23:59:59), a fix at 00:00:01 gives
  // 86401. continueAfter works in hundredths, hence the scaling.
  clock_ = ticks_ == 1 ? seconds : continueAfter(clock_ * 100u, seconds * 100u) / 100u;
  in.deviceSeconds = clock_;
  in.deviceUtcTime = in.fixTime;

  if (!goPressed_) {
    const bool due = options_.goAt.kind == GoTrigger::AtStep ? ticks_ == options_.goAt.step
                                                             : in.fixTime >= options_.goAt.timeHundredths;
    // Arming comes before processTick, so the engine is already armed for this very tick.
    // goPressed_ keeps it to once.
    if (due) {
      goPressed_ = true;
      engine_.arm(clock_);
    }
  }
  const PerfEvents events = engine_.processTick(in);
  if (events.runStarted) startTick_ = ticks_;
  if (events.runEnded) ended_ = true;
}

std::string intermediateLine(const IntermediateRow& row) {
  return std::to_string(row.lower) + "-" + std::to_string(row.upper) + " km/h;" + kartivo::formatFixed(row.seconds, 1) +
         " sec.";
}

std::vector<std::string> CPerfRun::resultLines() const {
  std::vector<std::string> lines;
  if (options_.test == PerfTest::Intermediate) {
    for (const IntermediateRow& row : engine_.buildIntermediateTable()) lines.push_back(intermediateLine(row));
  } else {
    lines.push_back(engine_.resultText(false));
  }
  return lines;
}

}  // namespace perf
