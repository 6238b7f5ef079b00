// The viewer's plane maths without a screen: the track plot's one scale and centring, the
// section line at the cursor, a split's place in driving order, the slots' ground paths.
#include "viewer/viewer_plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "viewer/viewer_model.h"

namespace {

constexpr double Lat0 = 47.218, Lon0 = -1.553;
constexpr double DegreeMetres = 111320.0;

// A slot of samples at east-north metres around (Lat0, Lon0), planar values the same metres.
RecordingSlot slotThrough(const std::vector<PlanarPoint>& metres) {
  RecordingSlot s;
  for (std::size_t i = 0; i < metres.size(); ++i) {
    s.latitude.push_back(Lat0 + metres[i].Y / DegreeMetres);
    s.longitude.push_back(Lon0 + metres[i].X / (DegreeMetres * std::cos(Lat0 * M_PI / 180)));
    s.altitude.push_back(30);
    s.x.push_back(metres[i].X);
    s.y.push_back(metres[i].Y);
    s.sampleTime.push_back(static_cast<std::uint32_t>(3600000 + 10 * i));
  }
  return s;
}

TEST(ViewerPlane, TrackFrameHasOneScaleAndCentresTheShorterExtent) {
  struct Case {
    const char* label;
    std::vector<PlanarPoint> points;
    int width, height;
    double scale;                      // pixels per metre
    double left, top, right, bottom;  // where the extent's corners land
  };
  const Case cases[] = {
      // 400 x 100 m into 201 x 201 pixels: the width decides, centred vertically.
      {"wide", {{-200, 0}, {200, 100}}, 201, 201, 0.5, 0, 75, 200, 125},
      // 100 x 400 m: the height decides, centred horizontally.
      {"tall", {{0, -200}, {100, 200}}, 201, 201, 0.5, 75, 0, 125, 200},
      // The shape of the area decides: 200 x 100 m into 101 x 21 pixels, the height limits.
      {"flat area", {{0, 0}, {200, 100}}, 101, 21, 0.2, 30, 0, 70, 20},
      // A straight run east: no north extent, scaled by the width, centred vertically.
      {"east-west line", {{0, 50}, {100, 50}}, 101, 61, 1.0, 0, 30, 100, 30},
      {"north-south line", {{7, 0}, {7, 30}}, 61, 31, 1.0, 30, 0, 30, 30},
      // One point: scale 1, in the middle.
      {"one point", {{12, -4}}, 101, 51, 1.0, 50, 25, 50, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PlanarExtent extent;
    for (const PlanarPoint& p : c.points) extent.add(p);
    const TrackFrame f = fitTrackFrame(extent, c.width, c.height);
    ASSERT_TRUE(f.valid);
    EXPECT_DOUBLE_EQ(f.scale, c.scale);
    // North up: the south-west corner is bottom left, the north-east one top right.
    EXPECT_NEAR(f.x(0, extent.minEast), c.left, 1e-9);
    EXPECT_NEAR(f.y(0, extent.maxNorth), c.top, 1e-9);
    EXPECT_NEAR(f.x(0, extent.maxEast), c.right, 1e-9);
    EXPECT_NEAR(f.y(0, extent.minNorth), c.bottom, 1e-9);
    // The area's origin moves every pixel by as much.
    EXPECT_NEAR(f.x(30, extent.minEast), c.left + 30, 1e-9);
    EXPECT_NEAR(f.y(-8, extent.minNorth), c.bottom - 8, 1e-9);
  }
  EXPECT_FALSE(fitTrackFrame(PlanarExtent{}, 100, 100).valid);
}

TEST(ViewerPlane, ExtentCoversOnlyTheShownSamples) {
  const std::vector<PlanarPoint> path{{-500, 0}, {0, 0}, {10, 20}, {-5, 3}, {900, 900}};
  PlanarExtent extent;
  extent.add(path, 1, 3);
  EXPECT_FALSE(extent.empty);
  EXPECT_EQ(extent.minEast, -5);
  EXPECT_EQ(extent.maxEast, 10);
  EXPECT_EQ(extent.minNorth, 0);
  EXPECT_EQ(extent.maxNorth, 20);
}

TEST(ViewerPlane, SectionLineCrossesTheWayAtTheCursor) {
  // East 5 m, then east 30 m, then standing still.
  const RecordingSlot s = slotThrough({{0, 0}, {5, 0}, {35, 0}, {35, 0}});
  struct Case {
    std::size_t n;
    bool placed;
    double halfLength;  // metres each side of sample n
  };
  const Case cases[] = {{0, true, 20}, {1, true, 30}, {2, false, 0}, {3, false, 0}, {9, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    TrackLine line;
    ASSERT_EQ(sectionLineAt(s, c.n, line), c.placed);
    if (!c.placed) continue;
    // Through the sample, north-south, as long each side as asked.
    EXPECT_NEAR((line.xA + line.xB) / 2, s.x[c.n], 1e-9);
    EXPECT_NEAR((line.yA + line.yB) / 2, s.y[c.n], 1e-9);
    EXPECT_NEAR(line.xA, line.xB, 1e-9);
    EXPECT_NEAR(std::abs(line.yA - line.yB) / 2, c.halfLength, 1e-9);
    // The step that follows crosses it.
    double fraction = 0, distance = 0, remainder = 0;
    EXPECT_TRUE(crossTimingLine(line, {s.x[c.n + 1], s.y[c.n + 1]}, {s.x[c.n] - 1, s.y[c.n]}, fraction, distance,
                                remainder));
  }
}

TEST(ViewerPlane, SplitGoesInDrivingOrderAlongTheLap) {
  // A square lap: east along the south side, north, west, south again, 10 m steps.
  std::vector<PlanarPoint> lap;
  for (int i = 0; i < 10; ++i) lap.push_back({i * 10.0, 0});
  for (int i = 0; i < 10; ++i) lap.push_back({100, i * 10.0});
  for (int i = 0; i < 10; ++i) lap.push_back({100 - i * 10.0, 100});
  for (int i = 0; i <= 10; ++i) lap.push_back({0, 100 - i * 10.0});
  const RecordingSlot s = slotThrough(lap);
  // A split across the way at a place of the square, by its latitude and longitude.
  const auto splitAt = [&](double east, double north) {
    const RecordingSlot one = slotThrough({{east - 8, north}, {east + 8, north}});
    return GeodeticLine{one.latitude[0], one.longitude[0], one.latitude[1], one.longitude[1], 30};
  };
  const GeodeticLine east = splitAt(100, 50), north = splitAt(50, 100), west = splitAt(0, 50);
  EXPECT_EQ(closestSample(s, 0, s.latitude.size() - 1, east), 15u);
  EXPECT_EQ(closestSample(s, 0, s.latitude.size() - 1, north), 25u);

  const std::size_t last = s.latitude.size() - 1;
  struct Case {
    const char* label;
    std::vector<GeodeticLine> before;
    GeodeticLine added;
    std::vector<GeodeticLine> after;
  };
  const Case cases[] = {
      {"first of all", {}, north, {north}},
      {"between", {east, west}, north, {east, north, west}},
      {"before the others", {north, west}, east, {east, north, west}},
      {"after the others", {east, north}, west, {east, north, west}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(withSplitInDrivingOrder(c.before, c.added, s, 0, last), c.after);
  }
  // Only the chosen lap's samples count: from sample 20 on, the east split is nearest the
  // first of them.
  EXPECT_EQ(closestSample(s, 20, last, east), 20u);
}

TEST(ViewerPlane, PathsInThePlaneOfSlotOnesFirstSample) {
  CViewerModel model;
  model.firstSlot = slotThrough({{100, 0}, {103, 4}, {103, 14}});
  model.secondSlot = slotThrough({{0, 0}, {0, 7}});
  ViewerPaths p = viewerPaths(model);
  ASSERT_TRUE(p.plane.isSet());
  ASSERT_EQ(p.bySlot[0].ground.size(), 3u);
  ASSERT_EQ(p.bySlot[1].ground.size(), 2u);
  EXPECT_NEAR(p.bySlot[0].ground[0].X, 0, 1e-6);
  EXPECT_NEAR(p.bySlot[0].ground[0].Y, 0, 1e-6);
  EXPECT_NEAR(p.bySlot[1].ground[0].X, -100, 0.5);  // slot 2 in slot 1's plane
  // The distance travelled from each recording's first sample.
  EXPECT_EQ(p.bySlot[0].along[0], 0);
  EXPECT_NEAR(p.bySlot[0].along[1], 5, 0.01);
  EXPECT_NEAR(p.bySlot[0].along[2], 15, 0.02);
  EXPECT_NEAR(p.bySlot[1].along[1], 7, 0.01);

  // Slot 1 empty: slot 2's first sample; both empty: no plane, no path.
  model.firstSlot = RecordingSlot();
  p = viewerPaths(model);
  EXPECT_NEAR(p.bySlot[1].ground[0].X, 0, 1e-6);
  EXPECT_TRUE(p.bySlot[0].ground.empty());
  model.secondSlot = RecordingSlot();
  p = viewerPaths(model);
  EXPECT_FALSE(p.plane.isSet());
}

}  // namespace
