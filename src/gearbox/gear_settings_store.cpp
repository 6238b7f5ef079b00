/*
 * Copies the gearbox texts between GearSettings and the settings store, one named value per text,
 * inside a batch opened for each call.
 */
#include "gearbox/gear_settings_store.h"

#include "settings/settings.h"

namespace gearbox {

namespace {
std::string gearValueName(int gear) { return settings::kGearSpeedPrefix + std::to_string(gear); }
}  // namespace

bool loadGearSettings(platform::SettingsStore& store, GearSettings& s) {
  platform::SettingsBatch batch(store);
  if (!batch.isOpen()) return false;
  if (auto v = store.readString(settings::kVehicle)) s.vehicleName = *v;
  // Index 0 holds gear 1, so the names run one ahead of the array.
  for (int i = 0; i < GearCount; ++i)
    if (auto v = store.readString(gearValueName(i + 1))) s.gearSpeedText[i] = *v;
  return true;
}

bool saveGearSettings(platform::SettingsStore& store, const GearSettings& s) {
  platform::SettingsBatch batch(store);
  if (!batch.isOpen()) return false;
  store.writeString(settings::kVehicle, s.vehicleName);
  for (int i = 0; i < GearCount; ++i) store.writeString(gearValueName(i + 1), s.gearSpeedText[i]);
  // Closing explicitly, not by leaving the scope, gives the caller a result.
  return batch.close();
}

}  // namespace gearbox
