/*
 * Checks how the general settings travel between SettingsFields and a store held in memory, and
 * how the start-up choice is read from the same values. The tests save or write values, load them
 * into fresh or altered fields, and compare whole structures, so an unexpected change in another
 * field is caught too. Writes made directly to the store go between open and close, because a load
 * opens the store itself.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

using platform::MemorySettingsStore;

namespace {

// Each stored field differs from its default, so one that is forgotten in saving or loading shows
// up in a comparison. resetAll stays out because it is not stored. The accented name also checks
// that text beyond ASCII survives.
SettingsFields nonDefaultFields() {
  SettingsFields f;
  f.baudText = "38400";
  f.appendLog = 0;
  f.trackName = "Mornay \xC3\xA9t\xC3\xA9";
  f.separateFinish = 1;
  f.recordTracks = 1;
  f.portText = "12";
  f.fullScreen = 0;
  f.performanceMode = 1;
  f.checkSignal = 0;
  f.rollout = 1;
  f.hundredths = 1;
  f.dayMode = 1;
  return f;
}

// An empty store that opens counts as a successful load. The interface language only decides the
// default track name.
TEST(GeneralSettings, FirstRunGivesTheDefaults) {
  struct Case {
    bool french;
    const char* track;
  };
  for (const Case& c : {Case{true, "circuit"}, Case{false, "track"}}) {
    SCOPED_TRACE(c.track);
    MemorySettingsStore store;
    SettingsFields fields;
    EXPECT_TRUE(loadGeneralSettings(store, fields, c.french));
    SettingsFields expected;
    expected.trackName = c.track;
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(fields.portText, "1");
    EXPECT_EQ(fields.baudText, "9600");
    EXPECT_EQ(fields.checkSignal, 1);
    EXPECT_EQ(fields.fullScreen, 1);
    EXPECT_EQ(fields.performanceMode, 0);
    EXPECT_EQ(store.saveCount(), 0) << "a load wrote the key";
  }
}

TEST(GeneralSettings, SaveThenLoadRoundTrip) {
  MemorySettingsStore store;
  SettingsFields saved = nonDefaultFields();
  // Set to 1 on purpose: the list of names below must not contain it, and the loaded fields must
  // show 0.
  saved.resetAll = 1;
  ASSERT_TRUE(saveGeneralSettings(store, saved));

  // The documented order of the writes, and "Reset all" is never stored.
  std::vector<std::string> names;
  for (const auto& e : store.stored().entries()) names.push_back(e.first);
  EXPECT_EQ(names, (std::vector<std::string>{"Port", "Baud", "Fichier", "ArriveDifferente", "Log", "Ajout", "ModePerf",
                                             "SignalFiable", "PleinEcran", "Roulage", "Centiemes", "ModeJour"}));
  const auto* log = store.stored().find("Log");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->type, platform::SettingType::Dword);
  EXPECT_EQ(store.stored().find("Port")->type, platform::SettingType::String);

  SettingsFields loaded;
  ASSERT_TRUE(loadGeneralSettings(store, loaded, true));
  saved.resetAll = 0;
  EXPECT_EQ(loaded, saved);
}

// An absent value leaves its field, except PleinEcran (1) and Fichier (the default name).
TEST(GeneralSettings, AbsentValues) {
  // The store is empty, so what the fields held before the load decides: baud stays "38400" and
  // the port "12", while fullScreen goes from 0 back to 1.
  MemorySettingsStore store;
  SettingsFields fields = nonDefaultFields();
  ASSERT_TRUE(loadGeneralSettings(store, fields, false));
  SettingsFields expected = nonDefaultFields();
  expected.fullScreen = 1;
  expected.trackName = "track";
  EXPECT_EQ(fields, expected);
}

TEST(GeneralSettings, TrackName) {
  std::string euros;
  // The euro sign takes three bytes in UTF-8, so a limit counted in bytes would refuse this name
  // of 100 characters.
  for (int i = 0; i < 100; ++i) euros += "€";
  struct Case {
    const char* label;
    std::string stored;
    bool french;
    std::string expected;
  };
  const Case cases[] = {
      {"100 characters kept", std::string(100, 'x'), true, std::string(100, 'x')},
      {"100 euro signs kept (300 bytes)", euros, true, euros},
      {"200 characters count as absent", std::string(200, 'x'), true, "circuit"},
      {"a French name stays under an English interface", "circuit", false, "circuit"},
      {"an English name stays under a French interface", "track", true, "track"},
      // Not file names: ignored, the field keeps what it held.
      {"101 characters", std::string(101, 'x'), false, "circuit"},
      {"a path out of the folder", "../escape/pwn", false, "circuit"},
      {"a backslash", "a\\b", false, "circuit"},
      {"a line end", "spa\nfrancorchamps", false, "circuit"},
      {"empty", "", false, "circuit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemorySettingsStore store;
    ASSERT_TRUE(store.open());
    store.writeString("Fichier", c.stored);
    store.close();
    // Fresh fields hold "circuit". In the English cases an absent value would give "track", so
    // "circuit" there shows that the bad name was ignored and not replaced by the default.
    SettingsFields fields;
    loadGeneralSettings(store, fields, c.french);
    EXPECT_EQ(fields.trackName, c.expected);
  }
}

TEST(GeneralSettings, UnopenableKey) {
  MemorySettingsStore store;
  // Good values are saved while the key still opens, so a failed load has something it could
  // wrongly deliver.
  ASSERT_TRUE(saveGeneralSettings(store, nonDefaultFields()));
  store.setOpenable(false);

  SettingsFields fields;
  bool obdLoaded = false;
  EXPECT_FALSE(loadGeneralSettings(store, fields, false, [&] { obdLoaded = true; }));
  EXPECT_EQ(fields, SettingsFields()) << "fields changed though the key did not open";
  EXPECT_FALSE(obdLoaded);

  // The refused save carries defaults. Loading the earlier values afterwards proves that it
  // overwrote nothing.
  EXPECT_FALSE(saveGeneralSettings(store, SettingsFields()));
  store.setOpenable(true);
  SettingsFields again;
  loadGeneralSettings(store, again, true);
  EXPECT_EQ(again, nonDefaultFields());
}

TEST(GeneralSettings, ObdLoadRunsAfterTheKeyIsClosed) {
  MemorySettingsStore store;
  int calls = 0;
  SettingsFields fields;
  // The callback checks the state of the store while it runs, and the count makes sure it ran
  // exactly once.
  loadGeneralSettings(store, fields, true, [&] {
    ++calls;
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(store.open());  // the OBD load opens its own batch
    store.close();
  });
  EXPECT_EQ(calls, 1);
}

TEST(GeneralSettings, ValuesOtherThanZeroAndOneAreKept) {
  MemorySettingsStore store;
  ASSERT_TRUE(store.open());
  // 2 must come back as 2, neither cut down to 1 nor taken as absent. A stored PleinEcran of 0 is
  // likewise kept, although an absent one gives 1.
  store.writeDword("ModePerf", 2);
  store.writeDword("PleinEcran", 0);
  store.close();
  SettingsFields fields;
  loadGeneralSettings(store, fields, true);
  EXPECT_EQ(fields.performanceMode, 2);
  EXPECT_EQ(fields.fullScreen, 0);
}

TEST(StartupSettings, ScreenChoice) {
  struct Case {
    const char* label;
    // An empty optional leaves the value out of the store, which is not the same as writing 0.
    std::optional<std::uint32_t> modePerf, pleinEcran;
    bool openable;
    bool performance;
    int fullScreen;
  };
  // Only ModePerf 1 starts in performance mode. When the key does not open, the stored 1 and 0 go
  // unread and the result is that of an empty store: timing, full screen.
  const Case cases[] = {
      {"empty store", std::nullopt, std::nullopt, true, false, 1},
      {"performance mode", 1u, 0u, true, true, 0},
      {"ModePerf 2 is timing", 2u, 1u, true, false, 1},
      {"unopenable key", 1u, 0u, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemorySettingsStore store;
    ASSERT_TRUE(store.open());
    if (c.modePerf) store.writeDword("ModePerf", *c.modePerf);
    if (c.pleinEcran) store.writeDword("PleinEcran", *c.pleinEcran);
    store.close();
    // Comes after the writes, which themselves need a store that opens.
    store.setOpenable(c.openable);
    StartupSettings s = readStartupSettings(store);
    EXPECT_EQ(s.startsInPerformanceMode(), c.performance);
    EXPECT_EQ(s.fullScreen, c.fullScreen);
  }
}

}  // namespace
