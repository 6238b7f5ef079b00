// The performance engine alone: start and end rules, the interpolations, the intermediate
// table and the result line, tick by tick on a straight road.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "perf_fixture.h"
#include "performance/perf_engine.h"

namespace {

using perftest::Drive;
using perftest::sampleAt;
using perftest::TenOClock;

constexpr std::uint32_t Second = 100;

TEST(PerfEngine, IdenticalTicksStoreOneSample) {
  Drive d;
  d.go(PerfTest::ZeroTo100, TenOClock);
  EXPECT_TRUE(d.tick(0, 0, TenOClock + 4 * Second).runStarted);
  d.tick(0, 0, TenOClock + 4 * Second + 10);  // the car still stands: same position and speed
  EXPECT_EQ(d.engine.samples.size(), 1u);
  d.tick(0, 0.5, TenOClock + 4 * Second + 20);  // the speed text changed
  d.tick(0.2, 0.5, TenOClock + 4 * Second + 30);
  EXPECT_EQ(d.engine.samples.size(), 3u);
}

TEST(PerfEngine, GpsRunStartsFourDeviceSecondsAfterGoWithTheBeep) {
  Drive d;
  EXPECT_TRUE(d.tick(0, 30, TenOClock).ready);  // not armed: ready at every usable fix
  d.go(PerfTest::ZeroTo100, TenOClock + 50);    // device second 10:00:00
  for (std::uint32_t t : {100u, 200u, 399u}) {
    const PerfEvents e = d.tick(0, 30, TenOClock + t);
    EXPECT_FALSE(e.runStarted) << t;
    EXPECT_FALSE(e.ready) << t;
  }
  // Whatever the speed: the driver waited for the beep.
  const PerfEvents start = d.tick(1, 30, TenOClock + 400);
  EXPECT_TRUE(start.runStarted);
  EXPECT_TRUE(start.startBeep);
  ASSERT_EQ(d.engine.samples.size(), 1u);
  EXPECT_EQ(d.engine.samples[0].timeOfDay, TenOClock + 400);  // the first sample is the start's
  EXPECT_DOUBLE_EQ(d.engine.samples[0].speed, 30.0);
}

TEST(PerfEngine, ObdRunStartsAtTheFirstSpeedAboveZeroWithoutBeep) {
  Drive d;
  d.obd = true;
  d.go(PerfTest::ZeroTo100, TenOClock);
  for (std::uint32_t t = 0; t < 1000; t += 10) EXPECT_FALSE(d.tick(0, 0, TenOClock + t).runStarted);
  const PerfEvents start = d.tick(0.1, 1, TenOClock + 1000);
  EXPECT_TRUE(start.runStarted);
  EXPECT_FALSE(start.startBeep);
  EXPECT_EQ(d.engine.samples.front().timeOfDay, TenOClock + 1000);  // the device's UTC clock
}

TEST(PerfEngine, SignalCheckNeedsMoreThanFourSatellites) {
  struct Case {
    int satellites;
    bool checkSignal;
    bool usable;
  } cases[] = {{4, true, false}, {5, true, true}, {4, false, true}, {0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.satellites << " satellites, check " << c.checkSignal);
    Drive d;
    d.road.satellites = c.satellites;
    d.checkSignal = c.checkSignal;
    EXPECT_EQ(d.tick(0, 0, TenOClock).ready, c.usable);
    d.go(PerfTest::ZeroTo100, TenOClock);
    EXPECT_EQ(d.tick(0, 0, TenOClock + 500).runStarted, c.usable);  // no usable fix: no start
  }
}

// Starts a GPS run of `test` whose first sample is at 10:00:04.00, 0 m, `kmh`.
Drive startedRun(PerfTest test, double kmh = 0) {
  Drive d;
  d.go(test, TenOClock);
  d.tick(0, kmh, TenOClock + 4 * Second);
  return d;
}

TEST(PerfEngine, ZeroTo100EndsAtExactly100) {
  Drive d = startedRun(PerfTest::ZeroTo100);
  const std::uint32_t t0 = TenOClock + 4 * Second;
  EXPECT_FALSE(d.tick(7, 50, t0 + 100).runEnded);
  EXPECT_FALSE(d.tick(25, 99.99, t0 + 200).runEnded);
  const PerfEvents end = d.tick(30, 100.00, t0 + 210);
  EXPECT_TRUE(end.runEnded);
  EXPECT_FALSE(d.engine.armed);
  EXPECT_TRUE(d.engine.started);  // until the next Go
  // The crossing pair is the first whose later speed reaches 100: (99.99, 100.00).
  EXPECT_EQ(d.engine.resultTime, 210);
  EXPECT_NEAR(d.engine.resultDistance, 30.0, 1e-6);
  EXPECT_EQ(d.engine.resultText(false), "2.1 sec., 30 m");
}

TEST(PerfEngine, ResultTimeKeepsTheHundredthsOfTenHertzFixes) {
  // 0 to 100 km/h evenly in 7.34 s, fixes every 0.1 s: whole seconds would read 7.0 or 8.0.
  Drive d = startedRun(PerfTest::ZeroTo100);
  const double kmhPerSecond = 100.0 / 7.34;
  for (int k = 1; k <= 80 && d.engine.armed; ++k) {
    const double t = k / 10.0;
    const double v = kmhPerSecond * t;
    d.tick(0.5 * kmhPerSecond / 3.6 * t * t, v, TenOClock + 4 * Second + static_cast<std::uint32_t>(k * 10));
  }
  ASSERT_FALSE(d.engine.armed);
  EXPECT_NEAR(d.engine.resultTime, 734, 1);
  EXPECT_NEAR(d.engine.resultDistance, 100 / 3.6 * 7.34 / 2, 0.05);
  EXPECT_EQ(d.engine.resultText(false), "7.3 sec., 102 m");
}

TEST(PerfEngine, RunAcrossMidnightStaysContinuous) {
  const std::uint32_t beforeMidnight = 8640000u - 2 * Second;  // 23:59:58.00
  Drive d;
  d.go(PerfTest::ZeroTo100, beforeMidnight - 4 * Second);
  d.tick(0, 0, beforeMidnight);
  d.tick(20, 40, beforeMidnight + Second);
  d.tick(50, 80, 0);            // 00:00:00.00
  d.tick(80, 110, 2 * Second);  // 00:00:02.00: 100 km/h 1.67 s after midnight
  ASSERT_FALSE(d.engine.armed);
  EXPECT_EQ(d.engine.samples.back().timeOfDay, 8640000u + 2 * Second);
  EXPECT_EQ(d.engine.resultTime, 333);  // 2 s to midnight and 1.33 s after it
}

TEST(PerfEngine, IntermediateEndsTwentyBelowTheHighestSpeed) {
  Drive d = startedRun(PerfTest::Intermediate, 100);
  const std::uint32_t t0 = TenOClock + 4 * Second;
  EXPECT_FALSE(d.tick(40, 125, t0 + 100).runEnded);
  EXPECT_DOUBLE_EQ(d.engine.runMaxSpeed, 125.0);
  EXPECT_FALSE(d.tick(75, 105, t0 + 200).runEnded);
  EXPECT_TRUE(d.tick(105, 104.99, t0 + 300).runEnded);
}

TEST(PerfEngine, GoAboveTheThresholdShowsNoStaleResult) {
  Drive d = startedRun(PerfTest::ZeroTo100);
  d.tick(10, 60, TenOClock + 5 * Second);
  d.tick(30, 120, TenOClock + 6 * Second);
  ASSERT_EQ(d.engine.resultText(false), "1.7 sec., 23 m");
  // Go again at 120 km/h: the run ends on its first sample.
  d.go(PerfTest::ZeroTo100, TenOClock + 6 * Second);
  d.tick(60, 120, TenOClock + 10 * Second);
  EXPECT_FALSE(d.engine.armed);
  EXPECT_FALSE(d.engine.hasResult);
  EXPECT_EQ(d.engine.resultText(false), "-");
}

TEST(PerfEngine, DistanceCrossingNeedsMoreThanTheThreshold) {
  PerfEngine e;
  e.samplesTest = PerfTest::Distance400;
  e.samples = {sampleAt(0, 0, 0), sampleAt(200, 100, 1000), sampleAt(400, 140, 1600)};
  EXPECT_FALSE(e.findDistanceCrossing(400.0));  // exactly 400.0 m is not yet a crossing
  e.samples.push_back(sampleAt(410, 150, 1625));
  ASSERT_TRUE(e.findDistanceCrossing(400.0));
  EXPECT_EQ(e.resultTime, 1600);
  EXPECT_DOUBLE_EQ(e.resultMaxSpeed, 140.0);
  EXPECT_EQ(e.resultText(false), "16.0 sec., max spd=140 km/h");
  EXPECT_EQ(e.resultText(true), "16.0 sec., vmax=140 km/h");
}

TEST(PerfEngine, DisplayedSecondsRoundTheHundredths) {
  PerfEngine e;
  e.samplesTest = PerfTest::ZeroTo100;
  e.hasResult = true;
  e.resultDistance = 42;
  e.resultTime = 734;
  EXPECT_EQ(e.resultText(false), "7.3 sec., 42 m");
  e.resultTime = 735;
  EXPECT_EQ(e.resultText(true), "7.4 sec., 42 m");
  e.hasResult = false;
  EXPECT_EQ(e.resultText(false), "-");
}

// Samples one second apart with these speeds, the last one the drop that ended the run.
PerfEngine runOf(const std::vector<double>& speeds) {
  PerfEngine e;
  e.samplesTest = PerfTest::Intermediate;
  for (std::size_t i = 0; i < speeds.size(); ++i)
    e.samples.push_back(sampleAt(10.0 * i, speeds[i], TenOClock + static_cast<std::uint32_t>(i) * Second));
  return e;
}

std::vector<std::string> tableText(const std::vector<IntermediateRow>& rows) {
  std::vector<std::string> text;
  for (const IntermediateRow& r : rows)
    text.push_back(std::to_string(r.lower) + "-" + std::to_string(r.upper) + " " + kartivo::formatFixed(r.seconds, 1));
  return text;
}

TEST(IntermediateTable, Levels) {
  struct Case {
    const char* label;
    std::vector<double> speeds;
    int from, step;
    std::vector<std::string> rows;
  } cases[] = {
      {"from rest: the first level is From",
       {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 100},
       60,
       20,
       {"60-80 2.0", "80-100 2.0", "100-120 2.0", "120-140 2.0"}},
      {"start 57.3: first level 60", {57.3, 67.3, 77.3, 87.3, 60}, 60, 10, {"60-70 1.0", "70-80 1.0"}},
      {"start 64.0, From 60: first level 70", {64, 74, 84, 94, 60}, 60, 10, {"70-80 1.0", "80-90 1.0"}},
      // 75 to 105 passes 80 and 100: the row up to 80, none for 80-100, 100 starts the next.
      {"one pair passes two levels", {50, 65, 75, 105, 115, 125, 90}, 60, 20, {"60-80 1.5", "100-120 1.7"}},
      // The pair 56 to 75 passes 60 and 70 at the start: 70 starts. Before, it read -4.2 s.
      {"two levels at the start", {56, 75, 76, 85, 95, 100.56, 60}, 60, 10, {"70-80 1.7", "80-90 1.1", "90-100 1.4"}},
      {"equal speeds divide nothing", {50, 65, 65, 65, 85, 85, 105, 60}, 60, 20, {"60-80 3.1", "80-100 2.0"}},
      {"a dip and a second rise count once per level",
       {50, 70, 65, 75, 85, 95, 60},
       60,
       10,
       {"70-80 2.5", "80-90 1.0"}},
      {"step 0 is no table (and no endless loop)", {0, 30, 60, 90, 120, 60}, 60, 0, {}},
      {"negative step", {0, 30, 60, 90, 120, 60}, 60, -20, {}},
      {"two samples: no table", {60, 90}, 60, 20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const PerfEngine e = runOf(c.speeds);
    const auto rows = e.buildIntermediateTable(c.from, c.step);
    EXPECT_EQ(tableText(rows), c.rows);
    for (const IntermediateRow& r : rows) {
      EXPECT_TRUE(std::isfinite(r.seconds));
      EXPECT_GE(r.seconds, 0.0);
    }
  }
}

TEST(IntermediateTable, AStepInsideOneSecondIsTimedToTheHundredth) {
  // 30 km/h per second at 10 Hz: 60 to 80 km/h takes 0.67 s, all within one second.
  PerfEngine e;
  for (int k = 0; k <= 40; ++k) e.samples.push_back(sampleAt(k, 55 + 3.0 * k, TenOClock + 10u * k));
  e.samples.push_back(sampleAt(41, 100, TenOClock + 410));
  const auto rows = e.buildIntermediateTable(60, 20);
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(tableText(rows).front(), "60-80 0.7");
}

TEST(ContinueAfter, AddsADayOnlyAtMidnight) {
  EXPECT_EQ(continueAfter(8639990, 10), 8640010u);       // 23:59:59.90 then 00:00:00.10
  EXPECT_EQ(continueAfter(8640010, 20), 8640020u);       // the next day goes on
  EXPECT_EQ(continueAfter(3600000, 3599990), 3599990u);  // a clock that went back a little
  EXPECT_EQ(continueAfter(100, 8640000 + 250), 250u);    // taken modulo a day
}

}  // namespace
