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
  // The speeds' trapezoids from the moving instant (1.5 km/h at 4.03 s), whatever the
  // positions say (30 m).
  const double metres = ((1.5 + 50) * 0.97 + (50 + 99.99) + (99.99 + 100) * 0.1) / 2 / 3.6;
  EXPECT_NEAR(d.engine.resultDistance, metres, 1e-6);
  EXPECT_EQ(d.engine.resultText(false), "2.1 sec., 31 m (reaction 0.0 s, slope +0.0 %)");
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
  EXPECT_EQ(d.engine.resultText(false), "7.3 sec., 102 m (reaction 0.1 s, slope +0.0 %)");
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
  ASSERT_EQ(d.engine.resultText(false), "1.7 sec., 23 m (reaction 0.0 s)");  // too short for a slope
  // Go again at 120 km/h: the run ends on its first sample, a false start.
  d.go(PerfTest::ZeroTo100, TenOClock + 6 * Second);
  d.tick(60, 120, TenOClock + 10 * Second);
  EXPECT_FALSE(d.engine.armed);
  EXPECT_FALSE(d.engine.hasResult);
  EXPECT_EQ(d.engine.resultText(false), "false start");
  EXPECT_EQ(d.engine.resultText(true), "faux départ");
}

TEST(PerfEngine, DistanceCrossingNeedsMoreThanTheThreshold) {
  PerfEngine e;
  e.samplesTest = PerfTest::Distance400;
  // 36 km/h from the first sample on: 10 m/s, whatever the positions (all at 0 here).
  e.samples = {sampleAt(0, 36, 0), sampleAt(0, 36, 1000), sampleAt(0, 36, 4000)};
  EXPECT_FALSE(e.findDistanceCrossing(400.0));  // exactly 400.0 m is not yet a crossing
  e.samples.push_back(sampleAt(0, 54, 4100));
  ASSERT_TRUE(e.findDistanceCrossing(400.0));
  EXPECT_EQ(e.resultTime, 4000);
  EXPECT_DOUBLE_EQ(e.resultMaxSpeed, 36.0);
  EXPECT_EQ(e.resultText(false), "40.0 sec., max spd=36 km/h");
  EXPECT_EQ(e.resultText(true), "40.0 sec., vmax=36 km/h");
}

// Within a pair the speed goes linearly, so the distance goes as a parabola: under an even
// acceleration the instant of a distance is exact even at 1 Hz.
TEST(PerfEngine, DistanceInstantInsideAPairFollowsTheSpeed) {
  PerfEngine e;
  e.samplesTest = PerfTest::Distance400;
  // 5 m/s^2 from 18 km/h at 0 s: 400 m at t with 5 t + 2.5 t^2 = 400, t = 11.688 s.
  for (int k = 0; k <= 13; ++k) e.samples.push_back(sampleAt(0, 18 + 18.0 * k, 100u * k));
  ASSERT_TRUE(e.findDistanceCrossing(400.0));
  EXPECT_NEAR(e.resultTime, 100 * (-5 + std::sqrt(25 + 4 * 2.5 * 400)) / 5, 1);
}

TEST(PerfEngine, ReactionFromTheBeepToMoving) {
  Drive d = startedRun(PerfTest::ZeroTo100);  // the beep at 10:00:04.00
  const std::uint32_t t0 = TenOClock + 4 * Second;
  // Still (receiver jitter in position and speed) until 4.6 s, then 5 m/s^2.
  d.tick(0.8, 0.3, t0 + 30);
  d.tick(-0.5, 0.2, t0 + 60);
  for (int k = 1; d.engine.armed && k < 100; ++k) {
    const double s = k / 10.0;
    d.tick(3.0 * k, 18 * s, t0 + 60 + 10u * k);  // positions that jump 3 m a tick
  }
  ASSERT_FALSE(d.engine.armed);
  ASSERT_TRUE(d.engine.reactionSeconds.has_value());
  EXPECT_NEAR(*d.engine.reactionSeconds, 0.6 + 1.5 / 18, 0.005);
  // 100 km/h 5.56 s after moving, 77.2 m from it: the jumping positions said 167 m.
  EXPECT_NEAR(d.engine.resultTime, 60 + 100 * 100 / 18.0, 1);
  EXPECT_NEAR(d.engine.resultDistance, (100 / 3.6) * (100 / 3.6) / 10, 0.05);
  EXPECT_EQ(d.engine.resultText(false), "6.2 sec., 77 m (reaction 0.7 s, slope +0.0 %)");
  EXPECT_EQ(d.engine.resultText(true), "6.2 sec., 77 m (réaction 0.7 s, pente +0.0 %)");
}

TEST(PerfEngine, FalseStartEndsTheRunWithoutAResult) {
  for (PerfTest test : {PerfTest::ZeroTo100, PerfTest::Distance400}) {
    Drive d;
    d.go(test, TenOClock);
    const PerfEvents e = d.tick(0, 3, TenOClock + 4 * Second);  // rolling at the beep
    EXPECT_TRUE(e.runStarted);
    EXPECT_TRUE(e.runEnded);
    EXPECT_TRUE(d.engine.falseStart);
    EXPECT_FALSE(d.engine.hasResult);  // so Save writes nothing
    EXPECT_EQ(d.engine.resultText(false), "false start");
    d.go(test, TenOClock + 10 * Second);  // the next Go forgets it
    EXPECT_EQ(d.engine.resultText(false), "-");
  }
  // The intermediate table is timed rolling.
  Drive d;
  d.go(PerfTest::Intermediate, TenOClock);
  EXPECT_FALSE(d.tick(0, 50, TenOClock + 4 * Second).runEnded);
  EXPECT_TRUE(d.engine.armed);
}

TEST(PerfEngine, ObdRunIsTimedFromLeavingZero) {
  Drive d;
  d.obd = true;
  d.go(PerfTest::ZeroTo100, TenOClock);
  for (std::uint32_t t = 0; t <= 900; t += 30) d.tick(0, 0, TenOClock + t);  // last 0 at 9.00 s
  // 20 km/h per second from 9.50 s: answers of 10 km/h at 10.00 s, 20 at 10.50 s ...
  for (int k = 0; d.engine.armed && k < 30; ++k) d.tick(k, 10 + 10.0 * k, TenOClock + 1000 + 50u * k);
  ASSERT_FALSE(d.engine.armed);
  EXPECT_EQ(d.engine.resultTime, 500);  // 100 km/h at 14.50 s, not 4.50 s from the first answer
  EXPECT_FALSE(d.engine.reactionSeconds.has_value());  // no beep
  EXPECT_NEAR(d.engine.resultDistance, 100 / 3.6 * 5 / 2, 0.01);
}

TEST(PerfEngine, RunKeepsTheSourceItStartedWith) {
  // An OBD run whose adapter goes away is abandoned: no switch to GPS speed and time.
  Drive d;
  d.obd = true;
  d.go(PerfTest::ZeroTo100, TenOClock);
  d.tick(0, 5, TenOClock + 100);
  d.tick(1, 20, TenOClock + 200);
  d.obd = false;
  const PerfEvents lost = d.tick(2, 30, TenOClock + 300);
  EXPECT_TRUE(lost.sourceLost);
  EXPECT_FALSE(lost.runEnded);
  EXPECT_FALSE(d.engine.armed);
  EXPECT_FALSE(d.engine.hasResult);
  EXPECT_TRUE(d.tick(3, 120, TenOClock + 400).ready);  // nothing more of that run
  EXPECT_EQ(d.engine.samples.size(), 2u);

  // A GPS run goes on with GPS speed and GPS time when an adapter comes up.
  Drive g = startedRun(PerfTest::ZeroTo100);
  const std::uint32_t t0 = TenOClock + 4 * Second;
  g.tick(5, 36, t0 + 100);
  PerfTickInput in;
  in.fix = g.road.fixAt(30, 80, t0 + 200);
  in.fixTime = t0 + 200;
  in.obdSpeedActive = true;
  in.obdSpeedKmh = 150;
  in.deviceUtcTime = 12345;  // another clock
  in.deviceSeconds = 1'000'000u + (t0 + 200) / 100u;
  g.engine.processTick(in);
  EXPECT_FALSE(g.engine.processTick(in).runEnded);  // the same fix again: nothing
  ASSERT_EQ(g.engine.samples.size(), 3u);
  EXPECT_DOUBLE_EQ(g.engine.samples.back().speed, 80.0);
  EXPECT_EQ(g.engine.samples.back().timeOfDay, t0 + 200);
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
      // 75 to 105 passes 80 and 100: each level its instant inside the pair.
      {"one pair passes two levels",
       {50, 65, 75, 105, 115, 125, 90},
       60,
       20,
       {"60-80 1.5", "80-100 0.7", "100-120 1.7"}},
      {"two levels at the start",
       {56, 75, 76, 85, 95, 100.56, 60},
       60,
       10,
       {"60-70 0.5", "70-80 1.7", "80-90 1.1", "90-100 1.4"}},
      {"one pair passes four levels", {0, 100, 110, 60}, 60, 10, {"60-70 0.1", "70-80 0.1", "80-90 0.1", "90-100 0.1", "100-110 1.0"}},
      {"equal speeds divide nothing", {50, 65, 65, 65, 85, 85, 105, 60}, 60, 20, {"60-80 3.1", "80-100 2.0"}},
      {"a dip and a second rise count once per level",
       {50, 70, 65, 75, 85, 95, 60},
       60,
       10,
       {"60-70 0.5", "70-80 2.5", "80-90 1.0"}},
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
