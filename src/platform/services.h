#pragma once
// The platform services a screen and every dialog it opens work with: the device clock,
// the settings store (with its serial device table), the user's locale and the program
// folder. Tests hand fakes to the screen; each dialog takes its owner's, so one injection
// reaches every dialog of a screen. An unset member stands for the program's own
// (platform::clock(), settingsStore(), userLocale(), programFolder()).

#include <cstdint>
#include <string>

namespace platform {

class Clock;
class SettingsStore;
class UserLocale;

struct Services {
  Clock* clock = nullptr;
  SettingsStore* settingsStore = nullptr;
  UserLocale* locale = nullptr;
  std::string programFolder;  // data files; ends with '/'

  Clock& deviceClock() const;
  SettingsStore& store() const;
  std::uint32_t lcid() const;
  bool frenchUi() const;
  std::string folder() const;
};

}  // namespace platform
