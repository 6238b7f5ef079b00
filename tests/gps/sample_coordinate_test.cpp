// A coordinate's six-decimal text as sign and millionths, against the "%f" text itself.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "gps/timing_sample.h"

namespace {

std::string printed(double v) {
  char text[400];
  std::snprintf(text, sizeof text, "%f", v);
  return text;
}

// The text the coordinate says it stands for.
std::string written(const SampleCoordinate& c) {
  if (!c.text.empty()) return c.text;
  char text[64];
  std::snprintf(text, sizeof text, "%s%" PRId64 ".%06" PRId64, c.negative ? "-" : "", c.millionths / 1000000,
                c.millionths % 1000000);
  return text;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectAsPrinted(double v) {
  const std::string text = printed(v);
  const SampleCoordinate c = sampleCoordinate(v);
  EXPECT_EQ(written(c), text) << v;
  const double back = kartivo::textToDouble(text.c_str(), text.size());
  EXPECT_TRUE(sameBits(c.value(), back) || (std::isnan(back) && std::isnan(c.value()))) << text;
}

TEST(SampleCoordinate, EdgeValuesAsPrinted) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {
      0.0, -0.0, 0.0000004, -0.0000004, 0.0000005, -0.0000005, 0.0000015, -0.0000025, 0.0000006,
      0.5, -0.5, 0.0078125, -0.0078125, 0.0234375, 1.0 / 128 + 1, 123.4567885, -123.4567885,
      999999.9999995, -999999.9999995, 2.5e-7, 7.5e-7, 1e-7, 4999.9999999, 179.9999999, -179.9999999,
      6378137.0000005, 6999999.999999, -7000000.0000004, 999999999.9999999, 1e9, -1e9, 1.5e12, -4e15,
      std::nextafter(0.0000005, 1.0), std::nextafter(0.0000005, 0.0), std::nextafter(-0.0000015, 0.0),
      inf, -inf, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min()};
  for (double v : values) expectAsPrinted(v);
}

// Halves of a millionth and their neighbours, where rounding decides the last digit, and
// plain values over the range of a track.
TEST(SampleCoordinate, NearHalvesAndTrackValuesAsPrinted) {
  std::mt19937_64 random(21);
  std::uniform_int_distribution<std::int64_t> millionths(-7000000000000, 7000000000000);
  std::uniform_real_distribution<double> metres(-5000, 5000);
  for (int i = 0; i < 20000; ++i) {
    const double half = (static_cast<double>(millionths(random)) + 0.5) / 1e6;
    for (double v : {half, std::nextafter(half, -1e300), std::nextafter(half, 1e300)}) expectAsPrinted(v);
    expectAsPrinted(metres(random));
    // dyadic ties: exactly half a millionth beyond six decimals
    expectAsPrinted(static_cast<double>(2 * (millionths(random) % 1000000) + 1) / 128.0);
  }
}

// Equal exactly when the texts are: a position that prints the same is a repeat, and
// "-0.000000" is not "0.000000".
TEST(SampleCoordinate, EqualWhenTheTextsAre) {
  const std::vector<std::pair<double, double>> pairs = {
      {0.0000004, 0.0000001}, {-0.0000004, 0.0000004}, {-0.0000004, -0.0000001}, {1.2345674, 1.2345665},
      {1.2345676, 1.2345674}, {0.0, -0.0},        {1e10, 1e10},                {1e10, 1e10 + 0.5},
  };
  for (const auto& [a, b] : pairs)
    EXPECT_EQ(sampleCoordinate(a) == sampleCoordinate(b), printed(a) == printed(b)) << a << " " << b;
}

}  // namespace
