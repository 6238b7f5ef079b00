// The gearbox settings in the settings key: read as typed, missing values, an unopenable key.
#include <gtest/gtest.h>

#include "gearbox/gear_settings_store.h"

namespace {

using gearbox::GearSettings;

// The save and the load go through one in-memory store, so this pins both the stored form and the
// round trip. The empty fourth text and "abc" come back unchanged: no number is made of them until
// gearSpeedsOf turns "7,5" into 7.5.
TEST(GearSettingsStore, ReadsTheTextsAsTyped) {
  platform::MemorySettingsStore store;
  GearSettings typed;
  typed.vehicleName = "Clio 172";
  typed.gearSpeedText = {"7,5", "13", "18.5", "", "28", "abc"};
  ASSERT_TRUE(gearbox::saveGearSettings(store, typed));
  std::vector<std::string> names;
  for (const auto& [name, value] : store.stored().entries()) {
    names.push_back(name);
    EXPECT_EQ(value.type, platform::SettingType::String);
  }
  // The vector comparison is order-sensitive and complete, so a text left empty must still get its
  // own entry.
  EXPECT_EQ(names, (std::vector<std::string>{"Vehicule", "Vitesse1", "Vitesse2", "Vitesse3", "Vitesse4", "Vitesse5",
                                             "Vitesse6"}));
  GearSettings read;
  ASSERT_TRUE(gearbox::loadGearSettings(store, read));
  EXPECT_EQ(read, typed);
  EXPECT_EQ(gearbox::gearSpeedsOf(read).kmhPer1000[0], 7.5);
}

TEST(GearSettingsStore, MissingValuesLeaveTheirTexts) {
  platform::MemorySettingsStore store;
  GearSettings s;
  s.vehicleName = "kept";
  s.gearSpeedText = {"1", "2", "3", "4", "5", "6"};
  // First use: nothing stored, nothing changes.
  ASSERT_TRUE(gearbox::loadGearSettings(store, s));
  EXPECT_EQ(s.gearSpeedText[5], "6");
  store.stored().set("Vitesse2", {platform::SettingType::String, 0, "13,5", {}});
  // An over-long value is passed over like a missing one: "3" stays and the load still succeeds.
  store.stored().set("Vitesse3", {platform::SettingType::String, 0, std::string(200, '9'), {}});  // too long
  ASSERT_TRUE(gearbox::loadGearSettings(store, s));
  EXPECT_EQ(s.vehicleName, "kept");
  EXPECT_EQ(s.gearSpeedText, (std::array<std::string, 6>{"1", "13,5", "3", "4", "5", "6"}));

  // With the key closed, load must fail without touching a field of s, and save must report
  // failure too.
  store.setOpenable(false);
  const GearSettings before = s;
  EXPECT_FALSE(gearbox::loadGearSettings(store, s));
  EXPECT_EQ(s, before);
  EXPECT_FALSE(gearbox::saveGearSettings(store, s));
}

}  // namespace
