/*
 * Moves the general settings between the named values of the store and a SettingsFields, and
 * decides which track names may be used. Load, save and startup read each open the store, handle
 * their values in one batch and close it again. The name check runs on load; the save writes the
 * fields as it is given them.
 */
#include "settings/settings.h"

#include <cstdio>

const char* defaultTrackName(bool frenchUi) { return frenchUi ? "circuit" : "track"; }

bool isValidTrackName(std::string_view name) {
  // ".." is refused anywhere in the name, so "a..b" fails as well as "../a".
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  std::size_t characters = 0;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20,
    // refusing every accented name.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') return false;
    // "é" is the bytes C3 A9: only C3 is counted, so 100 of them pass although they take 200
    // bytes.
    if ((byte & 0xC0) != 0x80) ++characters;  // not a continuation byte
  }
  return characters <= MaxTrackNameCharacters;
}

const char* invalidTrackNameText(bool frenchUi) {
  return frenchUi ? "Nom de circuit invalide : ni / \\ .. ni caractère de contrôle, 100 caractères au plus."
                  : "Invalid track name: no / \\ .. or control characters, at most 100 characters.";
}

namespace {

void readFlag(platform::SettingsStore& store, const char* name, int& field) {
  if (auto v = store.readDword(name)) field = static_cast<int>(*v);
}

void readText(platform::SettingsStore& store, const char* name, std::string& field) {
  if (auto v = store.readString(name)) field = *v;
}

// A negative field survives the round trip: -1 is stored as 0xFFFFFFFF and readFlag casts it back
// to -1.
std::uint32_t dword(int field) { return static_cast<std::uint32_t>(field); }

}  // namespace

bool loadGeneralSettings(platform::SettingsStore& store, SettingsFields& fields, bool frenchUi,
                         const std::function<void()>& loadObd) {
  if (!store.open()) return false;
  readFlag(store, settings::kSeparateFinish, fields.separateFinish);
  // Not readFlag: an absent value must give 1 even when the field holds 0 from an earlier load.
  if (auto v = store.readDword(settings::kFullScreen))
    fields.fullScreen = static_cast<int>(*v);
  else
    fields.fullScreen = 1;
  readFlag(store, settings::kPerformanceMode, fields.performanceMode);
  readFlag(store, settings::kCheckSignal, fields.checkSignal);
  readFlag(store, settings::kRollout, fields.rollout);
  readFlag(store, settings::kHundredths, fields.hundredths);
  readFlag(store, settings::kDayMode, fields.dayMode);
  readFlag(store, settings::kLog, fields.recordTracks);
  readFlag(store, settings::kAppend, fields.appendLog);
  if (auto v = store.readString(settings::kTrackName)) {
    // A refused name, the empty one included, leaves the field's previous name in place rather
    // than the default.
    if (isValidTrackName(*v))
      fields.trackName = *v;
    else
      std::fprintf(stderr, "kartivo: the stored track name (Fichier) is not a file name; ignored\n");
  } else {
    fields.trackName = defaultTrackName(frenchUi);
  }
  readText(store, settings::kPort, fields.portText);
  readText(store, settings::kBaud, fields.baudText);
  store.close();
  // Calling an empty std::function throws, and loadObd is empty by default.
  if (loadObd) loadObd();
  return true;
}

bool saveGeneralSettings(platform::SettingsStore& store, const SettingsFields& fields) {
  if (!store.open()) return false;
  store.writeString(settings::kPort, fields.portText);
  store.writeString(settings::kBaud, fields.baudText);
  store.writeString(settings::kTrackName, fields.trackName);
  store.writeDword(settings::kSeparateFinish, dword(fields.separateFinish));
  store.writeDword(settings::kLog, dword(fields.recordTracks));
  store.writeDword(settings::kAppend, dword(fields.appendLog));
  store.writeDword(settings::kPerformanceMode, dword(fields.performanceMode));
  store.writeDword(settings::kCheckSignal, dword(fields.checkSignal));
  store.writeDword(settings::kFullScreen, dword(fields.fullScreen));
  store.writeDword(settings::kRollout, dword(fields.rollout));
  store.writeDword(settings::kHundredths, dword(fields.hundredths));
  store.writeDword(settings::kDayMode, dword(fields.dayMode));
  // The single writes are not checked; the result of close() stands for the whole batch.
  return store.close();
}

StartupSettings readStartupSettings(platform::SettingsStore& store) {
  StartupSettings s;
  if (!store.open()) return s;
  s.fullScreen = static_cast<int>(store.readDword(settings::kFullScreen).value_or(1));
  // Kept as stored: a 2 stays 2, and startsInPerformanceMode() is then false.
  s.performanceMode = store.readDword(settings::kPerformanceMode).value_or(0);
  store.close();
  return s;
}
