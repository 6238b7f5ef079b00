#pragma once
// The general settings: the fields the settings dialog holds, their defaults, and their
// load from and save to the settings key, in the documented orders.
//
// Stored values (type, default when absent):
//   Port        string  "1"        GPS port number as decimal text, or a device path
//   Baud        string  "9600"     GPS baud rate as decimal text
//   Fichier     string  "circuit" (French interface) / "track"   current track name
//   ArriveDifferente DWORD 0       separate finish line
//   Log         DWORD   0          write the trajectory log
//   Ajout       DWORD   1          append to an existing log
//   ModePerf    DWORD   0          start in performance mode
//   SignalFiable DWORD  1          a fix needs more than 4 satellites
//   PleinEcran  DWORD   1          expand the screen to full screen
//   Roulage     DWORD   0          performance runs timed after a rollout of 0.3 m
//   Centiemes   DWORD   0          lap, delta, sector and ideal times shown to the hundredth
//   ModeJour    DWORD   0          day mode: the screens in black on white, thick figures
// Read and written by their own dialogs:
//   OBD         DWORD   0          use the OBD-II interface
//   ParamOBD    bytes   (none)     selected parameter codes in selection order, at most 50
//   PortOBD     string  "1"        OBD port
//   BaudOBD     string  "9600"     OBD baud rate
//   Delai       string  "100"      OBD response delay in ms
//   Vehicule    string  ""         vehicle name
//   Vitesse1..6 string  ""         km/h at 1000 rpm in gears 1 to 6
// and by the serial ports: Device1, Device2 ... string, the device path of port N
// (see platform/serial_device.h for the default table). "Reset all" is never stored.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace settings {

// Value names of the key.
inline constexpr const char* kPort = "Port";
inline constexpr const char* kBaud = "Baud";
inline constexpr const char* kTrackName = "Fichier";
inline constexpr const char* kSeparateFinish = "ArriveDifferente";
inline constexpr const char* kLog = "Log";
inline constexpr const char* kAppend = "Ajout";
inline constexpr const char* kPerformanceMode = "ModePerf";
inline constexpr const char* kCheckSignal = "SignalFiable";
inline constexpr const char* kFullScreen = "PleinEcran";
inline constexpr const char* kRollout = "Roulage";
inline constexpr const char* kHundredths = "Centiemes";
inline constexpr const char* kDayMode = "ModeJour";
inline constexpr const char* kObd = "OBD";
inline constexpr const char* kObdParams = "ParamOBD";
inline constexpr const char* kObdPort = "PortOBD";
inline constexpr const char* kObdBaud = "BaudOBD";
inline constexpr const char* kObdDelay = "Delai";
inline constexpr const char* kVehicle = "Vehicule";
inline constexpr const char* kGearSpeedPrefix = "Vitesse";  // Vitesse1 .. Vitesse6

}  // namespace settings

// The settings fields of CSettingsDialog, with its constructor defaults. Strings are UTF-8.
struct SettingsFields {
  std::string baudText = "9600";
  int appendLog = 1;
  std::string trackName = "circuit";
  int separateFinish = 0;
  int recordTracks = 0;
  std::string portText = "1";
  int resetAll = 0;  // never stored
  int fullScreen = 1;
  int performanceMode = 0;
  int checkSignal = 1;
  int rollout = 0;
  int hundredths = 0;
  int dayMode = 0;  // 1: high contrast for a screen in sunlight

  bool operator==(const SettingsFields&) const = default;
};

// The track name used when Fichier is absent: "circuit" for a French interface, else "track".
const char* defaultTrackName(bool frenchUi);

// A track name names the files of the program folder (NAME.resultat.txt, NAME.log.txt), so
// it is a file name: not empty, no "/" or "\", no "..", no control character, at most 100
// characters (UTF-8).
inline constexpr std::size_t MaxTrackNameCharacters = 100;
bool isValidTrackName(std::string_view name);
// What a user is told when a typed name is refused.
const char* invalidTrackNameText(bool frenchUi);

// The general settings load. When the key cannot be opened every field is left as it is and
// false is returned. Otherwise the stored values replace their fields (an absent PleinEcran
// gives 1, an absent Fichier the default track name, a Fichier that is not a valid track name
// is ignored with a warning on standard error, other absent values leave their fields), the
// key is closed, and then `loadObd` runs (the OBD settings load, which opens the key again
// for its own batch).
bool loadGeneralSettings(platform::SettingsStore& store, SettingsFields& fields, bool frenchUi,
                         const std::function<void()>& loadObd = {});

// The general settings save: Port, Baud, Fichier, then ArriveDifferente, Log, Ajout, ModePerf,
// SignalFiable, PleinEcran, Roulage, Centiemes. False when the key cannot be opened (nothing is written) or the
// values could not be kept; no error is shown.
bool saveGeneralSettings(platform::SettingsStore& store, const SettingsFields& fields);

// What the program start reads: PleinEcran (1 when absent) and ModePerf (0 when absent);
// both defaults when the key cannot be opened. Performance mode is chosen by exactly 1.
struct StartupSettings {
  int fullScreen = 1;
  std::uint32_t performanceMode = 0;
  bool startsInPerformanceMode() const { return performanceMode == 1; }
};
StartupSettings readStartupSettings(platform::SettingsStore& store);
