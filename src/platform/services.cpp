/*
 * Resolves each service at the moment of the call: an injected member wins, and an unset one falls
 * back to the program's own, so a process-wide store put in place later is still picked up.
 */
#include "platform/services.h"

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"

namespace platform {

Clock& Services::deviceClock() const { return clock ? *clock : platform::clock(); }

SettingsStore& Services::store() const { return settingsStore ? *settingsStore : platform::settingsStore(); }

std::uint32_t Services::lcid() const { return locale ? locale->userDefaultLcid() : userDefaultLcid(); }

bool Services::frenchUi() const { return lcid() == kLcidFrench; }

std::string Services::folder() const { return programFolder.empty() ? platform::programFolder() : programFolder; }

}  // namespace platform
