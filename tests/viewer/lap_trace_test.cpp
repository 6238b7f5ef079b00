// Two laps compared place by place: the time-difference trace and the matched cursor, on
// logs the timing presenter wrote itself.
#include "viewer/lap_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "viewer_rig.h"

namespace {

using viewertest::halfLaps;
using viewertest::LoggingScreen;
using viewertest::RunScript;
using viewertest::Viewer;

// The first half lap is not timed (the line is placed 20 m after Start); then a lap per two
// halves.
std::string lapsOf(const std::vector<double>& halves, int rate = 10) {
  nmeatest::StreamOptions o;
  o.rateHz = rate;
  return halfLaps(halves).stream(o);
}

LapComparison compare(const Viewer& v, int slot1, int lap1, int slot2, int lap2) {
  const LocalPlane plane = viewerPlane(v.model);
  return compareLaps(modelLapTrace(v.model, slot1, lap1, plane), modelLapTrace(v.model, slot2, lap2, plane));
}

TEST(LapTrace, PointsStandForTheLapsSamples) {
  const std::string folder = viewertest::scratchFolder("trace-points");
  LoggingScreen screen(folder, "r");
  screen.run(RunScript{lapsOf({30.055, 20, 20, 20, 21, 21, 20})});
  const Viewer v(folder, "r");
  ASSERT_EQ(v.model.firstSlot.lapCount(), 2);
  const LapTrace t = modelLapTrace(v.model, 1, 0, viewerPlane(v.model));
  ASSERT_TRUE(t.usable());
  EXPECT_EQ(t.lap.size(), v.model.firstSlot.lapLastSample[0] - v.model.firstSlot.lapFirstSample[0] + 1);
  EXPECT_NEAR(t.lap.lapSeconds(), 40.0, 0.01);
  EXPECT_NEAR(t.lap.length(), v.model.firstSlot.lapDistance[0], 1.0);  // the table's figure
  // No such lap, no plane: nothing to match.
  EXPECT_FALSE(modelLapTrace(v.model, 1, 2, viewerPlane(v.model)).usable());
  EXPECT_FALSE(modelLapTrace(v.model, 1, 0, LocalPlane()).usable());
  EXPECT_TRUE(compareLaps(t, LapTrace()).delta.empty());
}

TEST(LapTrace, DeltaAlongTheLap) {
  const std::string folder = viewertest::scratchFolder("trace-delta");
  LoggingScreen screen(folder, "r");
  // Laps of 40 s (even pace), 42 s (the first half 2 s slower) and 41 s (the second half 1 s
  // slower).
  screen.run(RunScript{lapsOf({30.055, 20, 20, 20, 22, 20, 20, 21, 20})});
  const Viewer v(folder, "r");
  ASSERT_EQ(v.model.firstSlot.lapCount(), 3);

  // A lap against itself: 0 everywhere.
  for (int lap = 0; lap < 3; ++lap) {
    const LapComparison self = compare(v, 1, lap, 2, lap);
    ASSERT_FALSE(self.delta.empty());
    for (const DeltaPoint& p : self.delta) ASSERT_NEAR(p.seconds, 0.0, 0.005) << "lap " << lap << " at " << p.metres;
  }

  const struct {
    int lap1, lap2;
    double half, end;  // lap 2's time minus lap 1's halfway and at the finish
  } cases[] = {{0, 1, 2.0, 2.0}, {1, 0, -2.0, -2.0}, {0, 2, 0.0, 1.0}, {2, 1, 2.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("lap " + std::to_string(c.lap1 + 1) + " against " + std::to_string(c.lap2 + 1));
    const LapComparison d = compare(v, 1, c.lap1, 2, c.lap2);
    ASSERT_GT(d.delta.size(), 10u);
    EXPECT_EQ(d.delta.front().seconds, 0.0);
    EXPECT_NEAR(d.delta.back().seconds, c.end, 0.02);
    const double length = d.delta.back().metres;
    for (const DeltaPoint& p : d.delta) {
      if (std::abs(p.metres - length / 2) < 3) {
        EXPECT_NEAR(p.seconds, c.half, 0.05) << "at " << p.metres;
      }
    }
    // The distance runs over the lap, from its start line.
    EXPECT_NEAR(length, v.model.firstSlot.lapDistance[static_cast<std::size_t>(c.lap1)], 1.0);
    for (std::size_t i = 1; i < d.delta.size(); ++i) ASSERT_GE(d.delta[i].metres, d.delta[i - 1].metres);
  }
}

// A recording at 10 Hz against one at 1 Hz of the same circle: every point of the first
// lap lies on the second within 2 m, and the speed there is the other lap's.
TEST(LapTrace, MatchedPlaceAtDifferentRates) {
  const std::string folder = viewertest::scratchFolder("trace-rates");
  LoggingScreen fast(folder, "fast");
  fast.run(RunScript{lapsOf({30.055, 20, 20, 20, 20}, 10)});
  LoggingScreen slow(folder, "slow");
  slow.run(RunScript{lapsOf({30.055, 22, 22, 22, 22}, 1)});
  const Viewer v(folder, "fast", "slow");
  ASSERT_GE(v.model.firstSlot.lapCount(), 1);
  ASSERT_GE(v.model.secondSlot.lapCount(), 1);
  for (const auto& [slot1, slot2] : {std::pair{1, 2}, std::pair{2, 1}}) {
    SCOPED_TRACE("slot " + std::to_string(slot1) + " on slot " + std::to_string(slot2));
    const LocalPlane plane = viewerPlane(v.model);
    const LapTrace t1 = modelLapTrace(v.model, slot1, 0, plane), t2 = modelLapTrace(v.model, slot2, 0, plane);
    const LapComparison c = compareLaps(t1, t2);
    ASSERT_EQ(c.places.size(), t1.lap.size());
    const RecordingSlot& other = slot2 == 2 ? v.model.secondSlot : v.model.firstSlot;
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      ASSERT_TRUE(c.places[i].found);
      const PlanarPoint at = placePoint(t2, c.places[i]), p = t1.lap.points()[i];
      ASSERT_LT(std::hypot(at.X - p.X, at.Y - p.Y), 2.0) << "point " << i;
      // 100 m circle in 44 s at 1 Hz: 51.4 km/h everywhere.
      if (slot2 == 2) {
        EXPECT_NEAR(valueAt(t2, c.places[i], other.seriesValue[GpsSpeedSeries]), 51.4, 0.5);
      }
    }
    EXPECT_NEAR(c.delta.back().seconds, slot1 == 1 ? 4.0 : -4.0, 0.05);
  }
}

}  // namespace
