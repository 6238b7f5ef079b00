// The engaged gear: typed gear speeds, the nearest configured gear, no gear, and a scripted
// engine's gears recovered through 2 % of engine-speed noise.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gearbox/engaged_gear.h"

namespace {

using gearbox::GearSettings;
using gearbox::GearSpeeds;

GearSpeeds speeds(std::array<double, 6> values) { return GearSpeeds{values}; }

TEST(GearSpeedText, AsTyped) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"7,5", 7.5}, {"7.5", 7.5}, {"13", 13}, {" 24,5 km/h", 24.5}, {"", 0}, {"abc", 0}, {"-3", -3}, {"8,5,1", 8.5},
  };
  for (const auto& c : cases) EXPECT_EQ(gearbox::parseGearSpeed(c.text), c.value) << c.text;
  GearSettings s;
  s.gearSpeedText = {"8", "13,5", "19", "", "x", "30.25"};
  EXPECT_EQ(gearbox::gearSpeedsOf(s).kmhPer1000, (std::array<double, 6>{8, 13.5, 19, 0, 0, 30.25}));
}

TEST(GearForSample, NearestConfiguredGear) {
  const GearSpeeds fiveSpeed = speeds({7.5, 13, 18, 23, 28, 0});
  const GearSpeeds sixSpeed = speeds({7.5, 13, 18, 23, 28, 33});
  const struct {
    const char* label;
    double kmh, rpm;
    const GearSpeeds& gears;
    int gear;
  } cases[] = {
      {"exactly in 1st (ratio 7.5)", 30, 4000, fiveSpeed, 1},
      {"exactly in 3rd (ratio 18)", 72, 4000, fiveSpeed, 3},
      {"ratio 15: nearer 13 than 18", 60, 4000, fiveSpeed, 2},
      {"on the midpoint of 13 and 18: the higher", 62, 4000, fiveSpeed, 3},
      {"just below that midpoint", 61.99, 4000, fiveSpeed, 2},
      {"standing, engine idling", 0, 900, fiveSpeed, 1},
      {"ratio 40 on a 5-speed car: 5th, never 6th", 200, 5000, fiveSpeed, 5},
      {"ratio 40 on a 6-speed car", 200, 5000, sixSpeed, 6},
      {"engine off", 50, 0, fiveSpeed, 0},
      {"engine speed below 0", 50, -800, fiveSpeed, 0},
      {"engine speed not a number", 50, std::nan(""), fiveSpeed, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(gearbox::gearForSample(c.kmh, c.rpm, c.gears), c.gear) << c.label;
  // No gear configured: no gear at all.
  EXPECT_EQ(gearbox::gearForSample(50, 3000, speeds({0, 0, 0, 0, 0, 0})), 0);
  // Gears left out count as not there: 2nd and 4th only.
  EXPECT_EQ(gearbox::gearForSample(30, 4000, speeds({0, 13, 0, 23, 0, 0})), 2);
  EXPECT_EQ(gearbox::gearForSample(100, 4000, speeds({0, 13, 0, 23, 0, 0})), 4);
}

TEST(EngagedGears, OnePerSpeedEntry) {
  const GearSpeeds g = speeds({8, 13.5, 19, 24.5, 30, 0});
  const std::vector<double> speed{50, 100, 150, 80};
  const std::vector<double> rpm{6250, 5263};  // stops after two entries
  EXPECT_EQ(gearbox::engagedGears(speed, rpm, g), (std::vector<int>{1, 3, 0, 0}));
  EXPECT_EQ(gearbox::engagedGears({}, rpm, g), std::vector<int>{});
}

// A car with known gear speeds driven up and down through its five gears, shifting at
// 6500 rpm: the engaged gear read through 2 % of engine-speed noise is right on at least 95 %
// of the samples.
TEST(EngagedGears, KnownRatiosThroughNoise) {
  const std::array<double, 6> kmhPer1000{8, 13.5, 19, 24.5, 30, 0};
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 0.02);
  std::vector<double> speed, rpm;
  std::vector<int> truth;
  for (int i = 0; i < 6000; ++i) {
    // 60 s cycles: 45 s from 10 to 190 km/h, 15 s braking back.
    const double c = std::fmod(i * 0.1, 60.0);
    const double kmh = c < 45 ? 10 + 4 * c : 190 - 12 * (c - 45);
    int gear = 1;
    while (gear < 5 && kmh / kmhPer1000[static_cast<std::size_t>(gear - 1)] * 1000 > 6500) ++gear;
    speed.push_back(kmh);
    rpm.push_back(kmh / kmhPer1000[static_cast<std::size_t>(gear - 1)] * 1000 * (1 + noise(random)));
    truth.push_back(gear);
  }
  const std::vector<int> gears = gearbox::engagedGears(speed, rpm, speeds(kmhPer1000));
  int right = 0;
  std::array<int, 7> seen{};
  for (std::size_t i = 0; i < gears.size(); ++i) {
    right += gears[i] == truth[i];
    ++seen[static_cast<std::size_t>(gears[i])];
  }
  EXPECT_GE(right, 5700) << "of 6000";
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[6], 0);
  for (int gear = 1; gear <= 5; ++gear) EXPECT_GT(seen[static_cast<std::size_t>(gear)], 300) << gear;
}

}  // namespace
