// Any settings file content reads without harm, and what a save writes of it reads back
// as the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool damaged = false;
  const platform::SettingValues values = platform::parseSettingsFile(text, &damaged);
  bool damagedAgain = true;
  const platform::SettingValues again =
      platform::parseSettingsFile(platform::formatSettingsFile(values), &damagedAgain);
  if (damagedAgain || !(again == values)) std::abort();
  return 0;
}
