// The engaged gear of the viewer's slots: gear speeds from the settings store, the road speed
// of each slot, the engine off, engine-speed values that stop, no gear configured.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gearbox/gear_settings_store.h"
#include "viewer_rig.h"

namespace {

using viewertest::LoggingScreen;
using viewertest::RunScript;
using viewertest::Viewer;

constexpr double KmhPer1000[5] = {8, 13.5, 19, 24.5, 30};

// A car driven up and down through its five gears (60 s cycles), shifting at 6500 rpm.
struct Car {
  double kmh = 0, rpm = 0;
  int gear = 1;
};
Car carAt(double seconds) {
  Car car;
  const double c = std::fmod(seconds, 60.0);
  car.kmh = c < 45 ? 10 + 4 * c : 190 - 12 * (c - 45);
  while (car.gear < 5 && car.kmh / KmhPer1000[car.gear - 1] * 1000 > 6500) ++car.gear;
  car.rpm = car.kmh / KmhPer1000[car.gear - 1] * 1000;
  return car;
}

std::string circleSession() {
  nmeatest::StreamOptions o;
  o.rateHz = 10;
  return nmeatest::fourLapRun().stream(o);
}

// The gear settings as typed in the gearbox dialog (French decimal commas).
platform::MemorySettingsStore& typedGears(platform::MemorySettingsStore& store, std::array<std::string, 6> texts) {
  gearbox::GearSettings s;
  s.vehicleName = "test car";
  s.gearSpeedText = texts;
  EXPECT_TRUE(gearbox::saveGearSettings(store, s));
  return store;
}

const std::array<std::string, 6> FiveSpeed = {"8", "13,5", "19", "24,5", "30", ""};

std::function<void(CViewerModel&)> readingGearsFrom(platform::SettingsStore& store) {
  return [&store](CViewerModel& m) {
    m.loadGearSettings = [&store](gearbox::GearSettings& s) { gearbox::loadGearSettings(store, s); };
  };
}

class ViewerGears : public ::testing::Test {
 protected:
  // The car's engine speed (2 % noise) and road speed with every fix; the engine off for
  // steps 500 to 599; engine speed logged up to step `rpmUntil` only.
  void record(const std::string& name, long rpmUntil = 1 << 30, bool roadSpeed = true) {
    LoggingScreen screen(folder, name);
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0.0, 0.02);
    RunScript script{circleSession()};
    script.beforeStep = [&](long step) {
      const Car car = carAt((step - 1) * 0.1);
      screen.obd.pairs.clear();
      if (step <= rpmUntil)
        screen.obd.pairs.push_back({12, step >= 500 && step < 600 ? 0.0 : car.rpm * (1 + noise(random))});
      if (roadSpeed) screen.obd.pairs.push_back({13, car.kmh});
    };
    screen.run(script);
  }
  std::string folder = viewertest::scratchFolder("gears");
};

TEST_F(ViewerGears, KnownRatiosThroughNoise) {
  record("car");
  platform::MemorySettingsStore store;
  const Viewer v(folder, "car", "", false, readingGearsFrom(typedGears(store, FiveSpeed)));
  const RecordingSlot& s = v.model.firstSlot;
  ASSERT_EQ(s.seriesText[EngagedGearSeries].size(), s.seriesText[VehicleSpeedSeries].size());
  ASSERT_GT(s.sampleCount(), 3000u);
  int right = 0, counted = 0;
  for (std::size_t j = 0; j < s.sampleCount(); ++j) {
    const std::string_view gear = s.seriesText[EngagedGearSeries][j];
    if (j >= 499 && j < 599) {
      EXPECT_EQ(gear, "0") << j;  // engine off
      continue;
    }
    EXPECT_NE(gear, "6") << j;  // a 5-speed car
    ++counted;
    right += gear == std::to_string(carAt(static_cast<double>(j) * 0.1).gear);
  }
  EXPECT_GE(right, counted * 95 / 100) << right << " of " << counted;
  EXPECT_EQ(v.model.seriesAvailable[EngagedGearSeries], CViewerModel::Drawn);
  EXPECT_EQ(s.lapMaximum[EngagedGearSeries], std::vector<std::uint32_t>(static_cast<std::size_t>(s.lapCount()), 6u));
  EXPECT_EQ(v.model.gearSettings.gearSpeedText[1], "13,5");
}

TEST_F(ViewerGears, NoGearsConfigured) {
  record("car");
  platform::MemorySettingsStore empty;
  const Viewer v(folder, "car", "", false, readingGearsFrom(empty));
  const TextColumn& gears = v.model.firstSlot.seriesText[EngagedGearSeries];
  ASSERT_GT(gears.size(), 3000u);
  for (std::size_t j = 0; j < gears.size(); ++j) ASSERT_EQ(gears[j], "0") << j;
}

TEST_F(ViewerGears, EngineSpeedThatStops) {
  record("car", 2000);
  platform::MemorySettingsStore store;
  const Viewer v(folder, "car", "", false, readingGearsFrom(typedGears(store, FiveSpeed)));
  const RecordingSlot& s = v.model.firstSlot;
  ASSERT_EQ(s.seriesText[EngineSpeedSeries].size(), 2000u);
  ASSERT_EQ(s.seriesText[EngagedGearSeries].size(), s.sampleCount());
  for (std::size_t j = 2000; j < s.sampleCount(); ++j) ASSERT_EQ(s.seriesText[EngagedGearSeries][j], "0") << j;
  EXPECT_EQ(s.seriesText[EngagedGearSeries][1999], std::to_string(carAt(199.9).gear));
}

// Each slot's own road speed: slot 1 logged the vehicle speed, slot 2 did not and takes its
// GPS speed (its engine speed is that of 2nd gear at the GPS speed).
TEST_F(ViewerGears, RoadSpeedOfEachSlot) {
  record("withObdSpeed");
  {
    LoggingScreen screen(folder, "gpsOnly");
    const nmeatest::CircleRun circle = nmeatest::fourLapRun();
    RunScript script{circleSession()};
    script.beforeStep = [&](long step) { screen.obd.pairs = {{12, circle.speedKmh((step - 1) * 0.1) / 13.5 * 1000}}; };
    screen.run(script);
  }
  platform::MemorySettingsStore store;
  const Viewer v(folder, "withObdSpeed", "gpsOnly", false, readingGearsFrom(typedGears(store, FiveSpeed)));
  ASSERT_TRUE(v.model.secondSlotHoldsOwnRecording());
  EXPECT_EQ(v.model.seriesAvailable[VehicleSpeedSeries], CViewerModel::Drawn);
  const TextColumn& second = v.model.secondSlot.seriesText[EngagedGearSeries];
  ASSERT_EQ(second.size(), v.model.secondSlot.sampleCount());
  for (std::size_t j = 0; j < second.size(); ++j) ASSERT_EQ(second[j], "2") << j;
  EXPECT_EQ(v.model.secondSlot.lapMaximum[EngagedGearSeries].size(), 4u);
}

// The gearbox command: new gear speeds recompute both slots; no engine speed in either slot
// is an error.
TEST_F(ViewerGears, GearboxCommand) {
  record("car");
  platform::MemorySettingsStore store;
  Viewer v(folder, "car", "car", false, readingGearsFrom(typedGears(store, FiveSpeed)));
  v.model.gearSettings.gearSpeedText = {"", "", "", "", "", ""};
  EXPECT_TRUE(v.model.recomputeGears());
  EXPECT_EQ(v.model.firstSlot.seriesText[EngagedGearSeries][1000], "0");
  EXPECT_EQ(v.model.secondSlot.seriesText[EngagedGearSeries][1000], "0");
  // A later recomputation reads the stored speeds again.
  v.model.recomputeLaps();
  EXPECT_EQ(v.model.firstSlot.seriesText[EngagedGearSeries][1000], std::to_string(carAt(100).gear));

  record("plain", 0, false);
  for (bool french : {false, true}) {
    Viewer plain(folder, "plain", "", french, readingGearsFrom(store));
    EXPECT_EQ(plain.model.seriesAvailable[EngineSpeedSeries], CViewerModel::NoValues);
    EXPECT_EQ(plain.model.seriesAvailable[EngagedGearSeries], CViewerModel::NoValues);
    EXPECT_FALSE(plain.model.recomputeGears());
    ASSERT_EQ(plain.errors.size(), 1u);
    EXPECT_EQ(plain.errors[0], french
                                   ? "Erreur: Impossible de calculer les rapports de vitesse : Pas d'information sur "
                                     "le régime moteur"
                                   : "Error: Impossible to calculate engaged gears : No RPM data");
    EXPECT_FALSE(plain.model.firstSlot.hasSeries(EngagedGearSeries));
  }
}

}  // namespace
