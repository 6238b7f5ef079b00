#pragma once
// The gearbox settings in the settings key: "Vehicule" and "Vitesse1" to "Vitesse6", strings
// kept as typed.

#include "gearbox/engaged_gear.h"
#include "platform/settings_store.h"

namespace gearbox {

// Reads the seven values into `settings` in the order Vehicule, Vitesse1 .. Vitesse6; a
// value that is missing (or too long to be read) leaves its text as it is. False, with
// nothing changed, when the key cannot be opened.
bool loadGearSettings(platform::SettingsStore& store, GearSettings& settings);

// Writes the seven values in the same order. False when the key cannot be opened (nothing
// written) or the values could not be kept.
bool saveGearSettings(platform::SettingsStore& store, const GearSettings& settings);

}  // namespace gearbox
