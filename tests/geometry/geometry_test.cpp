#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
  PlanarPosition origin = geodeticToPlanar(0, 0, 0);
  EXPECT_EQ(origin.X, 6378137.0);
  EXPECT_EQ(origin.Y, 0.0);
  EXPECT_EQ(origin.Z, 0.0);

  // The system's constants, not WGS-84: pi as 3.1415926535 and e^2 = 1.051344718974446e-9.
  const double lat = 48.1173, lon = 11.516667, alt = 545.4;
  const double phi = lat * 0.017453292519444445, lambda = lon * 0.017453292519444445;
  const double e = std::sqrt(1.051344718974446e-9);
  const double n = 6378137.0 / std::sqrt(1.0 - ((std::sin(phi) * std::sin(phi)) * e) * e);
  PlanarPosition p = geodeticToPlanar(lat, lon, alt);
  EXPECT_EQ(p.X, ((n + alt) * std::cos(lambda)) * std::cos(phi));
  EXPECT_EQ(p.Y, ((n + alt) * std::sin(lambda)) * std::cos(phi));
  EXPECT_EQ(p.Z, ((n * 0.9999999989486553) + alt) * std::sin(phi));
  EXPECT_GT(p.Z, 0.0);
  // Six decimals as the files hold them; a full-precision pi gives 4172721.088295.
  char text[64];
  std::snprintf(text, sizeof text, "%f;%f", p.X, p.Y);
  EXPECT_STREQ(text, "4172721.088412;850213.838196");
  EXPECT_LT(geodeticToPlanar(-33.8688, 151.2, 0).Z, 0.0);
}

TEST(Geometry, MakeTimingLine) {
  TrackLine l = makeTimingLine({10, 20}, {13, 24});  // u = 3, v = 4
  EXPECT_EQ(l.xA, 14);
  EXPECT_EQ(l.yA, 17);
  EXPECT_EQ(l.xB, 6);
  EXPECT_EQ(l.yB, 23);
}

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
  EXPECT_TRUE(sameLine(l, makeTimingLine({70, 0}, {40, 0})));
  // Ends swapped relative to a start line on the same stretch.
  TrackLine start = makeTimingLine({70, 0}, {100, 0});
  EXPECT_EQ(l.yA, start.yB);
  EXPECT_EQ(l.yB, start.yA);
  EXPECT_FALSE(findFinishLine(std::vector<PlanarPoint>{{0, 0}, {10, 0}, {15, 5}}, l));
  EXPECT_FALSE(findFinishLine(std::vector<PlanarPoint>{{0, 0}}, l));
}

struct CrossCase {
  const char* label;
  TrackLine line;
  PlanarPoint older, newer;
  bool crossed;
  double fraction, remainder, distanceGain;
};

TEST(Geometry, CrossTimingLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const CrossCase cases[] = {
      {"reference", line(-50, 0, 50, 0), {0, -10}, {0, 30}, true, 0.25, 30, 10},
      {"newer on the line", line(-10, 0, 10, 0), {0, -10}, {0, 0}, true, 1, 0, 10},
      {"older on the line", line(-10, 0, 10, 0), {0, 0}, {0, 10}, true, 0, 10, 0},
      {"oblique", line(0, 0, 10, 10), {0, 10}, {10, 0}, true, 0.5, std::sqrt(50.0), std::sqrt(50.0)},
      {"misses beyond end B", line(-10, 0, 10, 0), {20, -5}, {20, 5}, false, 0, 0, 10},
      {"stops short", line(-10, 0, 10, 0), {0, -10}, {0, -1}, false, 0, 0, 9},
      {"parallel", line(-10, 0, 10, 0), {-5, 1}, {5, 1}, false, 0, 0, 10},
      {"parallel on the line", line(-10, 0, 10, 0), {-5, 0}, {5, 0}, false, 0, 0, 10},
      {"vertical line", line(5, -10, 5, 10), {0, 2}, {10, 4}, true, 0.5, std::sqrt(26.0), std::sqrt(26.0)},
      {"vertical line missed", line(5, -10, 5, 10), {0, 20}, {10, 24}, false, 0, 0, std::sqrt(116.0)},
      {"vertical segment and line", line(5, -10, 5, 10), {5, 0}, {5, 4}, false, 0, 0, 4},
      {"repeated fix", line(-10, 0, 10, 0), {3, 3}, {3, 3}, false, 0, 0, 0},
      // A zero-length segment on the line counts, with nothing travelled.
      {"repeated fix on the line", line(-10, 0, 10, 0), {3, 0}, {3, 0}, true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    double fraction = -7, remainder = -7, distance = 100;
    const bool crossed = crossTimingLine(c.line, c.newer, c.older, fraction, distance, remainder);
    EXPECT_EQ(crossed, c.crossed);
    EXPECT_NEAR(distance - 100, c.distanceGain, 1e-9);
    if (c.crossed) {
      EXPECT_NEAR(fraction, c.fraction, 1e-12);
      EXPECT_NEAR(remainder, c.remainder, 1e-9);
    } else {
      EXPECT_EQ(fraction, -7);  // written only on a crossing
      EXPECT_EQ(remainder, -7);
    }
  }
  double fraction = 0, remainder = 0, distance = 0;
  EXPECT_FALSE(crossTimingLine(line(-10, 0, 10, 0), {nan, 1}, {0, -1}, fraction, distance, remainder));
  EXPECT_TRUE(std::isnan(distance));
}

TEST(Geometry, SameLineIsExact) {
  TrackLine a = line(1, 2, 3, 4);
  TrackLine b = a;
  EXPECT_TRUE(sameLine(a, b));
  b.yB = std::nextafter(4.0, 5.0);
  EXPECT_FALSE(sameLine(a, b));
  EXPECT_TRUE(TrackLine{}.isUndefined());
}

}  // namespace
