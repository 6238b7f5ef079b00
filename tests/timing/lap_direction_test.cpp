// The lap timer's rule for a crossing against the line's driving direction, and which samples
// it is given at all.
#include <gtest/gtest.h>

#include <cmath>

#include "jump_back_run.h"
#include "timing/lap_timer.h"

namespace {

std::vector<std::string> lapTimes(const CLapTimer& timer) {
  std::vector<std::string> times;
  for (auto it = timer.lapTable().rbegin(); it != timer.lapTable().rend(); ++it) times.push_back(it->cells[1]);
  return times;
}

// A position that jumps back across the start line in the middle of a lap ends no lap, on a
// line placed by the run (its direction known from the placement) and on a line loaded from
// a file (its direction known from the first crossing).
TEST(LapDirection, JumpBackAcrossTheLineEndsNoLap) {
  const std::vector<std::string> clean = {"31''4", "31''4", "31''4"};
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded line" : "placed line");
    CLapTimer placed;
    placed.reset();
    placed.start();
    for (const TimingSample& s : timingtest::jumpBackRun(3, false)) placed.record(s, false);
    ASSERT_EQ(lapTimes(placed), clean);

    CLapTimer timer;
    timer.reset();
    if (loaded) {
      ResultsFile file;
      file.hasLines = true;
      file.lines.start = file.lines.finish = placed.startLine();
      file.lines.definition = placed.lineDefinition();
      timer.load(file);
    }
    timer.start();
    for (const TimingSample& s : timingtest::jumpBackRun(3, true)) timer.record(s, false);
    EXPECT_EQ(lapTimes(timer), clean);
  }
}

// Positions and speeds beyond the Earth's ranges make a sample unusable, so a damaged fix
// neither joins two laps nor counts in a performance run.
TEST(UsableSample, PositionsOnTheEarthAndCarSpeedsOnly) {
  struct Case {
    double latitude, longitude, altitude, speed;
    bool usable;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {47, 1, 100, 90, true},     {-90, -180, 0, 0, true},   {90, 180, 0, 1000, true},
      {95, 1, 100, 90, false},    {-90.1, 1, 100, 90, false}, {47, 180.5, 100, 90, false},
      {nan, 1, 100, 90, false},   {47, 1, 1e150, 90, false}, {47, 1, -1e308, 90, false},
      {47, 1, 100, 1000.1, false}, {47, 1, 100, -1, false},  {47, 1, 100, nan, false},
  };
  for (const Case& c : cases) {
    TimingSample s;
    s.latitude = c.latitude;
    s.longitude = c.longitude;
    s.altitude = c.altitude;
    s.speedKmh = c.speed;
    s.satellitesUsed = 8;
    EXPECT_EQ(isUsableSample(s, true), c.usable) << c.latitude << " " << c.longitude << " " << c.altitude << " " << c.speed;
  }
}

}  // namespace
