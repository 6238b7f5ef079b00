// The bound of a lap time: how it follows the speed at the line, the fix interval, the
// course change and HDOP, and what it does when the receiver leaves a value out.
#include <gtest/gtest.h>

#include "timing/lap_bound.h"

#include <cmath>

namespace {

FixQuality fix(double kmh, std::optional<double> course = 90.0, std::optional<double> hdop = 1.0) {
  return {kmh, course, hdop};
}

// Both crossings alike.
int lapBound(const FixQuality& older, const FixQuality& newer, double dt) {
  const double v = crossingVariance(older, newer, dt, 0.5);
  return lapBoundHundredths(v, v);
}

TEST(LapBound, AKnownCrossing) {
  // 72 km/h (20 m/s) steady and straight, HDOP 1: per crossing (0.021/20)^2 + (0.88/20)^2,
  // sigma = sqrt(2 * 0.0019371 + 0.0041^2) = 0.0624 s, so +/-0.125 rounded up.
  EXPECT_EQ(lapBound(fix(72), fix(72), 0.1), 13);
  EXPECT_EQ(lapBoundText(13), "+/-0.13");
  EXPECT_EQ(lapBoundText(5), "+/-0.05");
  EXPECT_EQ(lapBoundText(120), "+/-1.20");
  // Nothing but the hundredth cells: 2 * 0.0041 = 0.0082, rounded up.
  EXPECT_EQ(lapBoundHundredths(0, 0), 1);
}

TEST(LapBound, GrowsAsTheSpeedAtTheLineFalls) {
  struct Case {
    double kmh;
    int hundredths;  // both crossings at that speed, 10 Hz, HDOP 1
  };
  const Case cases[] = {{200, 5}, {120, 8}, {72, 13}, {40, 23}, {20, 45}, {10, 90}};
  int previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kmh);
    const int bound = lapBound(fix(c.kmh), fix(c.kmh), 0.1);
    EXPECT_EQ(bound, c.hundredths);
    EXPECT_GT(bound, previous);
    previous = bound;
  }
  // A car all but stopped on the line counts as 1 m/s, never as a division by nothing.
  EXPECT_EQ(lapBound(fix(0), fix(0), 0.1), lapBound(fix(3.6), fix(3.6), 0.1));
}

TEST(LapBound, EachTermCounts) {
  const int steady = lapBound(fix(72), fix(72), 1.0);
  // A speed change within the fix interval, more so at 1 Hz than at 10 Hz.
  EXPECT_GT(lapBound(fix(60), fix(84), 1.0), steady);
  EXPECT_GT(lapBound(fix(60), fix(84), 1.0), lapBound(fix(60), fix(84), 0.1));
  // A course change: the same across north (350 to 10 degrees) as from 80 to 100.
  const double straight = crossingVariance(fix(72), fix(72), 1.0, 0.5);
  const double turn = crossingVariance(fix(72, 80.0), fix(72, 100.0), 1.0, 0.5);
  EXPECT_NEAR(turn - straight, std::pow(lap_bound::B * (20 * 3.14159265358979 / 180), 2), 1e-12);
  EXPECT_DOUBLE_EQ(crossingVariance(fix(72, 350.0), fix(72, 10.0), 1.0, 0.5), turn);
  EXPECT_DOUBLE_EQ(crossingVariance(fix(72, 10.0), fix(72, 350.0), 1.0, 0.5), turn);
  // HDOP.
  EXPECT_GT(lapBound(fix(72, 90.0, 2.5), fix(72, 90.0, 2.5), 1.0), steady);
}

TEST(LapBound, MissingValues) {
  // No HDOP (or 0, a receiver without the figure) counts as HDOP 2.
  const int hdop2 = lapBound(fix(72, 90.0, 2.0), fix(72, 90.0, 2.0), 0.2);
  EXPECT_EQ(lapBound(fix(72, 90.0, std::nullopt), fix(72, 90.0, std::nullopt), 0.2), hdop2);
  EXPECT_EQ(lapBound(fix(72, 90.0, 0.0), fix(72, 90.0, 0.0), 0.2), hdop2);
  // One fix's HDOP stands for the other's when only one has it.
  EXPECT_EQ(lapBound(fix(72, 90.0, 1.0), fix(72, 90.0, std::nullopt), 0.2), lapBound(fix(72), fix(72), 0.2));
  // No course on either fix: no course term, as for a straight line.
  EXPECT_DOUBLE_EQ(crossingVariance(fix(72, std::nullopt), fix(72, 150.0), 1.0, 0.5),
                   crossingVariance(fix(72), fix(72), 1.0, 0.5));
}

}  // namespace
