/*
 * Pins the geometry behind lap timing against worked-out values. One half goes between degrees and
 * metres: geodeticToPlanar and planarToGeodetic use earth-centred axes, while LocalPlane gives
 * metres east and north of an origin set through LocalPlane::at. The other half makes a TrackLine
 * across a driven path, with makeTimingLine as the reference for findStartLine and findFinishLine,
 * and crossTimingLine tests one segment of a path against such a line. crossTimingLine adds to the
 * distance it is handed, so a caller carries that total from segment to segment and restarts it
 * from the remainder after a crossing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "geometry/geometry.h"

namespace {

TrackLine line(double xA, double yA, double xB, double yB) {
  TrackLine l;
  l.xA = xA;
  l.yA = yA;
  l.xB = xB;
  l.yB = yB;
  return l;
}

TEST(Geometry, PlanarConversion) {
  // On the equator at longitude 0 and altitude 0, X is the equatorial radius itself and the other
  // axes vanish, so exact comparison is possible.
  PlanarPosition origin = geodeticToPlanar(0, 0, 0);
  EXPECT_EQ(origin.X, 6378137.0);
  EXPECT_EQ(origin.Y, 0.0);
  EXPECT_EQ(origin.Z, 0.0);

  // The system's constants, not WGS-84: pi as 3.1415926535 and e^2 = 1.051344718974446e-9.
  const double lat = 48.1173, lon = 11.516667, alt = 545.4;
  // The factor is 3.1415926535 / 180; pi / 180 in full precision differs from the tenth
  // significant digit on.
  const double phi = lat * 0.017453292519444445, lambda = lon * 0.017453292519444445;
  const double e = std::sqrt(1.051344718974446e-9);
  // e is multiplied in twice instead of using e^2 directly, and the brackets fix the order of the
  // operations. The checks below compare exactly, so regrouping the products could change the last
  // bit and fail them.
  const double n = 6378137.0 / std::sqrt(1.0 - ((std::sin(phi) * std::sin(phi)) * e) * e);
  PlanarPosition p = geodeticToPlanar(lat, lon, alt);
  EXPECT_EQ(p.X, ((n + alt) * std::cos(lambda)) * std::cos(phi));
  EXPECT_EQ(p.Y, ((n + alt) * std::sin(lambda)) * std::cos(phi));
  // 0.9999999989486553 is 1 - e^2 with the e^2 above.
  EXPECT_EQ(p.Z, ((n * 0.9999999989486553) + alt) * std::sin(phi));
  EXPECT_GT(p.Z, 0.0);
  // Six decimals as the files hold them; a full-precision pi gives 4172721.088295.
  char text[64];
  std::snprintf(text, sizeof text, "%f;%f", p.X, p.Y);
  EXPECT_STREQ(text, "4172721.088412;850213.838196");
  EXPECT_LT(geodeticToPlanar(-33.8688, 151.2, 0).Z, 0.0);
}

// Degrees of latitude and of longitude that make 100 m on the WGS-84 ellipsoid, from its
// radii of curvature in the meridian and in the prime vertical.
void hundredMetres(double latitude, double& dLatitude, double& dLongitude) {
  // e2 is the squared eccentricity derived from the flattening f. These WGS-84 figures are
  // separate from the constants geodeticToPlanar is checked against, and must not be merged with
  // them.
  const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f), pi = 3.14159265358979323846;
  const double s = std::sin(latitude * pi / 180);
  // At the equator this radius is a * (1 - e2), about 6335439 m, so 100 m north is about 0.000904
  // degree, while 100 m east there is about 0.000898 degree.
  const double meridian = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
  const double primeVertical = a / std::sqrt(1 - e2 * s * s);
  dLatitude = 100 / meridian * 180 / pi;
  // A parallel shrinks with the cosine of the latitude, so the degrees for 100 m grow towards the
  // poles. The division rules out a latitude of 90.
  dLongitude = 100 / (primeVertical * std::cos(latitude * pi / 180)) * 180 / pi;
}

// From origins in both hemispheres, 100 m north, south and east must each read as 100 m to within
// 0.1 m, with next to nothing on the other axis.
TEST(Geometry, LocalPlaneMetresAreTheSameEveryWay) {
  struct Case {
    double latitude, longitude;
  } cases[] = {{0, 0}, {0.5, 0}, {28.4127, -81.3797}, {45, 7.5}, {60, 25}, {-34, 151.2}, {-17.5, 179.9995}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << "," << c.longitude);
    const LocalPlane plane = LocalPlane::at(c.latitude, c.longitude);
    ASSERT_TRUE(plane.isSet());
    EXPECT_EQ(plane.originLatitude(), c.latitude);
    EXPECT_EQ(plane.originLongitude(), c.longitude);
    const PlanarPoint origin = plane.toLocal(c.latitude, c.longitude);
    EXPECT_NEAR(origin.X, 0, 1e-9);
    EXPECT_NEAR(origin.Y, 0, 1e-9);
    double dLat, dLon;
    hundredMetres(c.latitude, dLat, dLon);
    double east = c.longitude + dLon;
    // The last case needs this: 179.9995 plus about 0.00094 passes 180 and becomes about
    // -179.99956, as a receiver would report it.
    if (east > 180) east -= 360;  // across the 180th meridian
    const PlanarPoint n = plane.toLocal(c.latitude + dLat, c.longitude);
    const PlanarPoint s = plane.toLocal(c.latitude - dLat, c.longitude);
    const PlanarPoint e = plane.toLocal(c.latitude, east);
    EXPECT_NEAR(n.Y, 100, 0.1);
    EXPECT_NEAR(s.Y, -100, 0.1);
    EXPECT_NEAR(e.X, 100, 0.1);
    EXPECT_NEAR(n.X, 0, 1e-6);
    EXPECT_NEAR(e.Y, 0, 0.01);  // the parallel bends away from the tangent plane's east
  }
  // Either side of the 180th meridian, 0.002 degree apart.
  const LocalPlane plane = LocalPlane::at(-17.5, 179.999);
  double dLat, dLon;
  hundredMetres(-17.5, dLat, dLon);
  // The raw difference of these longitudes is -359.998 degrees, yet the point must come out about
  // 212 m to the east, not most of the way round the earth.
  const PlanarPoint across = plane.toLocal(-17.5, -179.999);
  EXPECT_NEAR(across.X, 0.002 / dLon * 100, 0.1);
  EXPECT_NEAR(across.Y, 0, 0.01);
  EXPECT_FALSE(LocalPlane{}.isSet());
}

// Goes from metres to degrees and back, then from those degrees round again, so an error in either
// direction that the other does not cancel shows up.
TEST(Geometry, LocalPlaneRoundTrip) {
  struct Case {
    double latitude, longitude;
  } origins[] = {{0, 0},       {0.5, -0.2},      {28.4127, -81.3797}, {46.84215, 0.55342},
                 {-34, -70.5}, {-17.5, 179.999}, {71.2, -156.8}};
  const PlanarPoint offsets[] = {{0, 0}, {100, 0}, {0, -100}, {-1234.5, 987.6}, {2500, 2500}, {-4000, -3000}};
  for (const Case& o : origins) {
    const LocalPlane plane = LocalPlane::at(o.latitude, o.longitude);
    for (const PlanarPoint& p : offsets) {
      SCOPED_TRACE(testing::Message() << o.latitude << "," << o.longitude << " + " << p.X << "," << p.Y);
      double latitude, longitude;
      plane.toGeodetic(p, latitude, longitude);
      // The origin at 179.999 tests this: 2500 m east of it runs past 180, and the longitude must
      // come back wrapped, near -179.977.
      EXPECT_GE(longitude, -180.0);
      EXPECT_LE(longitude, 180.0);
      const PlanarPoint back = plane.toLocal(latitude, longitude);
      EXPECT_NEAR(back.X, p.X, 1e-6);
      EXPECT_NEAR(back.Y, p.Y, 1e-6);
      // And from degrees: a position a few kilometres away comes back to 1e-9 degree.
      double lat2, lon2;
      plane.toGeodetic(plane.toLocal(latitude, longitude), lat2, lon2);
      EXPECT_NEAR(lat2, latitude, 1e-9);
      // std::remainder takes the difference to the nearest whole turn, so -180 and 180 count as
      // the same longitude.
      EXPECT_NEAR(std::remainder(lon2 - longitude, 360.0), 0, 1e-9);
    }
  }
  // The origin itself.
  double latitude, longitude;
  LocalPlane::at(-34.25, 151.125).toGeodetic({0, 0}, latitude, longitude);
  EXPECT_NEAR(latitude, -34.25, 1e-12);
  EXPECT_NEAR(longitude, 151.125, 1e-12);
}

// X and Y depend on the latitude only through its cosine, so they are equal for north and south.
// The caller therefore has to supply the hemisphere, and also the altitude, since Z is not passed.
TEST(Geometry, StoredPlanarValuesBackToDegrees) {
  struct Case {
    double latitude, longitude, altitude;
  } cases[] = {{48.1173, 11.516667, 545.4},
               {28.41270817, -81.37973266, 30},
               {46.84215, 0.55342, 0},
               {-33.8688, 151.2, 0},
               {-34.5, -70.5, 512.25},
               {60.2, 24.9, 12},
               {0.5, 0.0, 0},
               {-0.5, 179.9, 0},
               {89.5, -45, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << "," << c.longitude << " at " << c.altitude);
    const PlanarPosition p = geodeticToPlanar(c.latitude, c.longitude, c.altitude);
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(planarToGeodetic(p.X, p.Y, c.altitude, c.latitude >= 0, latitude, longitude));
    // Converting the recovered degrees forward again checks them in metres as well as in degrees.
    const PlanarPosition q = geodeticToPlanar(latitude, longitude, c.altitude);
    EXPECT_NEAR(q.X, p.X, 1e-6);
    EXPECT_NEAR(q.Y, p.Y, 1e-6);
    EXPECT_NEAR(longitude, c.longitude, 1e-9);
    EXPECT_NEAR(latitude, c.latitude, 1e-9);
    EXPECT_EQ(latitude >= 0, c.latitude >= 0);
  }
  double latitude = 7, longitude = 7;
  // One metre more than the equatorial radius at altitude 0 fits no latitude. This failure and the
  // NaN one leave latitude at 7.
  EXPECT_FALSE(planarToGeodetic(6378137.0 + 1, 0, 0, true, latitude, longitude));  // beyond the equator
  EXPECT_FALSE(planarToGeodetic(std::nan(""), 0, 0, true, latitude, longitude));
  EXPECT_EQ(latitude, 7);
  // The limit itself is accepted. On the equator the hemisphere flag makes no difference to the
  // result.
  ASSERT_TRUE(planarToGeodetic(6378137.0, 0, 0, false, latitude, longitude));
  EXPECT_EQ(latitude, 0);
  EXPECT_EQ(longitude, 0);
}

TEST(Geometry, MakeTimingLine) {
  // The line stands at right angles to the travel, centred on the first point: A is (10 + v, 20 -
  // u) and B is (10 - v, 20 + u). Each half is as long as the step between the two points, here 5.
  TrackLine l = makeTimingLine({10, 20}, {13, 24});  // u = 3, v = 4
  EXPECT_EQ(l.xA, 14);
  EXPECT_EQ(l.yA, 17);
  EXPECT_EQ(l.xB, 6);
  EXPECT_EQ(l.yB, 23);
}

// The distance is measured from the first point of the path. At first only {25, 0} lies beyond 20
// m, but it is the newest point and does not count; once {30, 0} follows it, it gives the
// direction of the line.
TEST(Geometry, StartLineNeedsAPointBeyond20mThatIsNotTheNewest) {
  std::vector<PlanarPoint> path = {{0, 0}, {5, 0}, {12, 0}, {19, 0}, {25, 0}};
  TrackLine l = line(1, 2, 3, 4);
  EXPECT_FALSE(findStartLine(path, l));
  EXPECT_TRUE(sameLine(l, line(1, 2, 3, 4)));  // unchanged
  path.push_back({30, 0});
  ASSERT_TRUE(findStartLine(path, l));
  EXPECT_TRUE(sameLine(l, makeTimingLine({0, 0}, {25, 0})));
  EXPECT_FALSE(findStartLine(std::vector<PlanarPoint>{{0, 0}}, l));
  // Exactly 20 m does not qualify.
  EXPECT_FALSE(findStartLine(std::vector<PlanarPoint>{{0, 0}, {20, 0}, {21, 0}}, l));
}

TEST(Geometry, FinishLineFromTheNewestPointBackwards) {
  std::vector<PlanarPoint> path = {{0, 0}, {10, 0}, {40, 0}, {55, 0}, {70, 0}};
  TrackLine l;
  ASSERT_TRUE(findFinishLine(path, l));
  // Going back from {70, 0}, the point 15 m away is passed over and the one 30 m away is taken.
  // The line is centred on the newest point.
  EXPECT_TRUE(sameLine(l, makeTimingLine({70, 0}, {40, 0})));
  // Ends swapped relative to a start line on the same stretch.
  TrackLine start = makeTimingLine({70, 0}, {100, 0});
  // The finish line is built looking backwards, which reverses u and v: its A is {70, 30}, where
  // the start line has A at {70, -30}.
  EXPECT_EQ(l.yA, start.yB);
  EXPECT_EQ(l.yB, start.yA);
  EXPECT_FALSE(findFinishLine(std::vector<PlanarPoint>{{0, 0}, {10, 0}, {15, 5}}, l));
  EXPECT_FALSE(findFinishLine(std::vector<PlanarPoint>{{0, 0}}, l));
}

// One segment from older to newer and what crossTimingLine must make of it. fraction is the share
// of the segment travelled before the line, remainder the metres from the line to newer, and
// distanceGain what is added to the running distance. Where crossed is false, fraction and
// remainder are placeholders that are not compared.
struct CrossCase {
  const char* label;
  TrackLine line;
  PlanarPoint older, newer;
  bool crossed;
  double fraction, remainder, distanceGain;
};

// In the first case the segment is 40 m long and meets the line after 10 m: fraction 10 / 40 =
// 0.25, gain 10, remainder 30. A newer point on the line counts as a crossing and an older one
// does not; running along the line or standing still on it does not either.
TEST(Geometry, CrossTimingLine) {
  const CrossCase cases[] = {
      {"reference", line(-50, 0, 50, 0), {0, -10}, {0, 30}, true, 0.25, 30, 10},
      {"reference backwards", line(-50, 0, 50, 0), {0, 30}, {0, -10}, true, 0.75, 10, 30},
      {"newer on the line", line(-10, 0, 10, 0), {0, -10}, {0, 0}, true, 1, 0, 10},
      {"older on the line", line(-10, 0, 10, 0), {0, 0}, {0, 10}, false, 0, 0, 10},
      {"newer on end A", line(-10, 0, 10, 0), {-10, -4}, {-10, 0}, true, 1, 0, 4},
      {"through end B", line(-10, 0, 10, 0), {10, -4}, {10, 4}, true, 0.5, 4, 4},
      {"oblique", line(0, 0, 10, 10), {0, 10}, {10, 0}, true, 0.5, std::sqrt(50.0), std::sqrt(50.0)},
      {"misses beyond end B", line(-10, 0, 10, 0), {20, -5}, {20, 5}, false, 0, 0, 10},
      {"stops short", line(-10, 0, 10, 0), {0, -10}, {0, -1}, false, 0, 0, 9},
      {"parallel", line(-10, 0, 10, 0), {-5, 1}, {5, 1}, false, 0, 0, 10},
      {"parallel on the line", line(-10, 0, 10, 0), {-5, 0}, {5, 0}, false, 0, 0, 10},
      {"east-west across north-south", line(5, -10, 5, 10), {0, 2}, {10, 2}, true, 0.5, 5, 5},
      {"vertical line", line(5, -10, 5, 10), {0, 2}, {10, 4}, true, 0.5, std::sqrt(26.0), std::sqrt(26.0)},
      {"vertical line missed", line(5, -10, 5, 10), {0, 20}, {10, 24}, false, 0, 0, std::sqrt(116.0)},
      {"vertical segment and line", line(5, -10, 5, 10), {5, 0}, {5, 4}, false, 0, 0, 4},
      {"repeated fix", line(-10, 0, 10, 0), {3, 3}, {3, 3}, false, 0, 0, 0},
      {"repeated fix on the line", line(-10, 0, 10, 0), {3, 0}, {3, 0}, false, 0, 0, 0},
      {"line of no length", line(2, 2, 2, 2), {0, 0}, {4, 4}, false, 0, 0, std::sqrt(32.0)},
      {"no line", TrackLine{}, {-1, -1}, {1, 1}, false, 0, 0, std::sqrt(8.0)},
      // Stored planar values are millions of metres.
      {"far from zero",
       line(4172721.5, 850213.5, 4172741.5, 850213.5),
       {4172730.25, 850200.0},
       {4172732.25, 850220.0},
       true,
       0.675,
       std::hypot(0.65, 6.5),
       std::hypot(1.35, 13.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Starting values that no result can produce show whether the outputs were written, and a
    // distance of 100 shows that it is added to, not replaced.
    double fraction = -7, remainder = -7, distance = 100;
    // The call takes newer before older, the reverse of the order in CrossCase.
    const bool crossed = crossTimingLine(c.line, c.newer, c.older, fraction, distance, remainder);
    EXPECT_EQ(crossed, c.crossed);
    // Without a crossing the whole segment is added; with one, only the part up to the line.
    EXPECT_NEAR(distance - 100, c.distanceGain, 1e-9);
    if (c.crossed) {
      EXPECT_NEAR(fraction, c.fraction, 1e-12);
      EXPECT_NEAR(remainder, c.remainder, 1e-9);
    } else {
      EXPECT_EQ(fraction, -7);  // written only on a crossing
      EXPECT_EQ(remainder, -7);
    }
  }
}

// A segment whose fixes have exactly the same Y across lines of every slant, and the same
// with X and Y swapped: found, where a test on the bounds of the meeting point leaves it
// to rounding.
TEST(Geometry, LevelSegmentsCrossSlantedLines) {
  const TrackLine lines[] = {line(0, -7.3, 3.1, 11.9), line(-12.5, -3.3, 17.1, 4.9), line(2, -10, -3, 10),
                             line(100.1, -40.3, 130.7, 60.9), line(-20, 1, 20, -1.7)};
  const double levels[] = {0.05, 0.1, 0.3, -0.7, 0.9, -1.1};
  for (const TrackLine& l : lines) {
    for (double y : levels) {
      SCOPED_TRACE(testing::Message() << l.xA << "," << l.yA << " " << l.xB << "," << l.yB << " at " << y);
      // Where the line meets the level y, from its own end points.
      const double u = (y - l.yA) / (l.yB - l.yA);
      const double x = l.xA + u * (l.xB - l.xA);
      double fraction = 0, distance = 0, remainder = 0;
      // The segment runs 600 m from x = -300 to 300. The line from (2, -10) to (-3, 10) meets the
      // level 0.1 at x = -0.525, so the fraction is 299.475 / 600 = 0.499125.
      ASSERT_TRUE(crossTimingLine(l, {300, y}, {-300, y}, fraction, distance, remainder));
      EXPECT_NEAR(fraction, (x + 300) / 600, 1e-12);
      EXPECT_NEAR(distance, x + 300, 1e-9);
      EXPECT_NEAR(remainder, 300 - x, 1e-9);
      const TrackLine swapped = line(l.yA, l.xA, l.yB, l.xB);
      // This one is driven from 300 down to -300, so the fraction is counted from the other end:
      // 0.500875 in the same example.
      ASSERT_TRUE(crossTimingLine(swapped, {y, -300}, {y, 300}, fraction, distance, remainder));
      EXPECT_NEAR(fraction, (300 - x) / 600, 1e-12);
    }
  }
}

// A fix on the line ends the lap on the segment that reaches it and not again on the next
// one, whichever the direction of travel.
TEST(Geometry, AFixOnTheLineCountsOnce) {
  struct Path {
    const char* label;
    TrackLine line;
    PlanarPoint a, b, c;  // b on the line
  } paths[] = {
      {"across", line(-10, 0, 10, 0), {0, -10}, {0, 0}, {0, 10}},
      {"diagonal line", line(0, 0, 10, 10), {2, 8}, {5, 5}, {9, 1}},
      {"on end B", line(-10, 0, 10, 0), {10, -3}, {10, 0}, {10, 3}},
      {"vertical line, slanted path", line(5, -10, 5, 10), {-1, -2}, {5, 1}, {11, 4}},
  };
  for (const Path& p : paths) {
    for (bool forwards : {true, false}) {
      SCOPED_TRACE(testing::Message() << p.label << (forwards ? "" : " backwards"));
      // Swapping the outer points reverses the drive while b stays in the middle, so both
      // directions share the checks below.
      const PlanarPoint first = forwards ? p.a : p.c, last = forwards ? p.c : p.a;
      double fraction = 0, distance = 0, remainder = -1;
      ASSERT_TRUE(crossTimingLine(p.line, p.b, first, fraction, distance, remainder));
      EXPECT_EQ(fraction, 1.0);
      EXPECT_EQ(remainder, 0.0);
      EXPECT_NEAR(distance, std::hypot(p.b.X - first.X, p.b.Y - first.Y), 1e-12);
      // The new lap starts from the remainder, 0 here, so the next segment must add its full
      // length with no second crossing.
      distance = remainder;
      EXPECT_FALSE(crossTimingLine(p.line, last, p.b, fraction, distance, remainder));
      EXPECT_NEAR(distance, std::hypot(last.X - p.b.X, last.Y - p.b.Y), 1e-12);
    }
  }

  // Fixes within rounding of lines of any slant, far from zero as stored values are: over
  // the two segments that share such a fix, exactly one crossing.
  std::mt19937 rng(11);
  // Scales the raw 32-bit output to low..high, both ends possible. The sequence of mt19937 is
  // fixed by the standard, unlike the results of the library's distributions, so the cases do not
  // depend on the library.
  auto uniform = [&](double low, double high) { return low + (high - low) * (rng() / 4294967295.0); };
  int crossings[3] = {0, 0, 0};
  for (int i = 0; i < 20000; ++i) {
    const double cx = uniform(-5e6, 5e6), cy = uniform(-5e6, 5e6), angle = uniform(0, 6.283185307179586);
    const double half = uniform(5, 30);
    const TrackLine l = line(cx - half * std::cos(angle), cy - half * std::sin(angle), cx + half * std::cos(angle),
                             cy + half * std::sin(angle));
    // Keeps b at least a twentieth of the line's length from either end, so rounding cannot push
    // it off the end.
    const double k = uniform(0.05, 0.95);
    const PlanarPoint b{l.xA + k * (l.xB - l.xA), l.yA + k * (l.yB - l.yA)};
    // The heading stays between 0.2 and 2.9 radians from the line, short of parallel at 0 and pi,
    // so a and c lie on opposite sides. Even a 0.5 m step puts them about 0.1 m from the line, far
    // more than the rounding at these coordinates.
    const double heading = angle + uniform(0.2, 2.9), step = uniform(0.5, 40);
    const PlanarPoint a{b.X - step * std::cos(heading), b.Y - step * std::sin(heading)};
    const PlanarPoint c{b.X + step * std::cos(heading), b.Y + step * std::sin(heading)};
    double fraction, distance = 0, remainder;
    // Each call adds 0 or 1, so n is the index into crossings.
    const int n = crossTimingLine(l, b, a, fraction, distance, remainder) +
                  crossTimingLine(l, c, b, fraction, distance, remainder);
    ++crossings[n];
  }
  // A count here is a lap that was missed; one at index 2 is a lap that ended twice.
  EXPECT_EQ(crossings[0], 0);
  EXPECT_EQ(crossings[2], 0);
}

// A bad coordinate must fail the crossing without writing fraction or remainder. A bad fix also
// spoils the running distance, while a bad line leaves it finite, because the length comes from
// the two fixes alone.
TEST(Geometry, NonFiniteInputNeverCrosses) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TrackLine across = line(-10, 0, 10, 0);
  struct Case {
    const char* label;
    TrackLine line;
    PlanarPoint older, newer;
    bool finiteDistance;
  } cases[] = {
      {"newer NaN", across, {0, -1}, {nan, 1}, false},
      {"older NaN", across, {0, nan}, {0, 1}, false},
      {"line NaN", line(-10, nan, 10, 0), {0, -1}, {0, 1}, true},
      {"newer infinite", across, {0, -1}, {0, inf}, false},
      {"older infinite", across, {-inf, -1}, {0, 1}, false},
      {"line infinite", line(-inf, 0, inf, 0), {0, -1}, {0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    double fraction = -7, distance = 0, remainder = -7;
    EXPECT_FALSE(crossTimingLine(c.line, c.newer, c.older, fraction, distance, remainder));
    EXPECT_EQ(std::isfinite(distance), c.finiteDistance);
    if (c.finiteDistance) {
      // From {0, -1} to {0, 1} is 2 m, added in full as there is no crossing.
      EXPECT_EQ(distance, 2);
    }
    EXPECT_EQ(fraction, -7);
    EXPECT_EQ(remainder, -7);
  }
}

TEST(Geometry, SameLineIsExact) {
  TrackLine a = line(1, 2, 3, 4);
  TrackLine b = a;
  EXPECT_TRUE(sameLine(a, b));
  // The next double above 4 is the smallest possible change, so a comparison with a tolerance
  // would fail here.
  b.yB = std::nextafter(4.0, 5.0);
  EXPECT_FALSE(sameLine(a, b));
  EXPECT_TRUE(TrackLine{}.isUndefined());
}

}  // namespace
