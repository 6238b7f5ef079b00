// The program start: which screen runs, and whether it expands by itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lap_timer_app.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/settings_store.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "viewer/viewer_dialog.h"

namespace {

// One row of the start table: what the settings store holds beforehand, then what the start must
// make of it. A value of -1 is not written at all, which leaves the program to its default.
struct Start {
  const char* label;
  bool storeOpens;
  int pleinEcran;  // -1: absent
  int modePerf;    // -1: absent
  int expectedAutoFullScreen;
  int expectedScreen;  // 102 timing, 104 performance
};

TEST(LapTimerApp, ChoosesTheScreenAndItsFullScreenFlag) {
  // Only mode 1 exactly selects the performance screen, and an absent full-screen value counts as
  // on. The last row stores 0 and 1 but expects 1 and 102, the same as the empty store, so it
  // passes only if the stored values are ignored.
  const Start starts[] = {
      {"first run, empty store", true, -1, -1, 1, 102},
      {"performance mode 2 is not 1", true, 1, 2, 1, 102},
      {"performance mode 1", true, 1, 1, 1, 104},
      {"performance mode 1, full screen off", true, 0, 1, 0, 104},
      {"full screen off", true, 0, 0, 0, 102},
      {"unopenable store", false, 0, 1, 1, 102},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.label);
    platform::HeadlessHost host;
    host.setScreenSize({1024, 768});
    host.setUnanswered(platform::HeadlessHost::Unanswered::Default);  // no GPS device here
    platform::MemorySettingsStore store;
    store.open();
    store.writeString("Device1", "/nonexistent/kartivo-test-gps");
    if (s.pleinEcran >= 0) store.writeDword("PleinEcran", static_cast<std::uint32_t>(s.pleinEcran));
    if (s.modePerf >= 0) store.writeDword("ModePerf", static_cast<std::uint32_t>(s.modePerf));
    store.close();
    // Comes after the writes, which need the store open; the unopenable row therefore still holds
    // its values.
    store.setOpenable(s.storeOpens);
    platform::FakeClock clock(1'750'000'000'000);
    platform::FixedUserLocale english(platform::kLcidEnglishUs);
    platform::RecordingSoundPlayer sound;  // the performance screen loads its beep
    platform::setSoundPlayer(&sound);

    ScreenServices services;
    services.settingsStore = &store;
    services.clock = &clock;
    services.locale = &english;
    services.programFolder = testing::TempDir();
    CLapTimerApp app(services);

    int runs = 0;
    // These starting values fail the checks below if the script never runs: -1 matches no row, and
    // expandedBefore must turn false.
    int autoFullScreen = -1;
    bool expandedBefore = true, expandedAfter = false;
    // Runs while the screen is open, inside InitInstance; what it learns is kept in the locals
    // above, because the screen may be gone once that call returns.
    const auto script = [&](platform::Dialog& d) {
      ++runs;
      // A reference cast throws on any other dialog type, so a wrong class cannot pass unnoticed.
      auto& screen = dynamic_cast<CDisplayDialog&>(d);
      EXPECT_EQ(app.mainWindow, &screen);
      // Comparing the two booleans checks both directions: 104 must be the performance class, and
      // 102 must not be.
      EXPECT_EQ(d.resource() == 104, dynamic_cast<CPerformanceDialog*>(&d) != nullptr);
      autoFullScreen = screen.autoFullScreen;
      // The two steps bracket the three-second delay: 2900 ms is just short of it, 3100 ms just
      // past.
      host.advance(2900);
      expandedBefore = screen.expanded;
      host.advance(200);
      expandedAfter = screen.expanded;
      d.endDialog(platform::IdCancel);
    };
    // Both screens get the script, so a wrong choice still runs and shows up in the checks on
    // screenRun and modalRuns.
    host.onModal(102, script);
    host.onModal(104, script);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(runs, 1);  // closing the chosen screen ends the program
    EXPECT_EQ(app.screenRun, s.expectedScreen);
    // Comparing the whole list also catches a second screen opened after the right one.
    EXPECT_EQ(host.modalRuns(), std::vector<int>{s.expectedScreen});
    EXPECT_EQ(app.mainWindow, nullptr);
    EXPECT_EQ(autoFullScreen, s.expectedAutoFullScreen);
    EXPECT_FALSE(expandedBefore);
    EXPECT_EQ(expandedAfter, s.expectedAutoFullScreen == 1);  // three seconds after opening
    // The registered player is a local of this pass, so the pointer has to be cleared before it
    // goes out of scope.
    platform::setSoundPlayer(nullptr);
  }
}

// View and the key "6" open the program's viewer on the track of the settings, in the
// program folder, with the screen's full-screen flag.
TEST(LapTimerApp, ViewOpensTheViewerOnTheTrack) {
  // Each pass builds its own host, store and program, so nothing the button pass did can help the
  // key pass.
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "key 6" : "View button");
    platform::HeadlessHost host;
    host.setScreenSize({1024, 768});
    host.setUnanswered(platform::HeadlessHost::Unanswered::Default);
    platform::MemorySettingsStore store;
    store.open();
    store.writeString("Device1", "/nonexistent/kartivo-test-gps");
    store.writeString("Fichier", "genets");
    // Off is not the default, so the viewer's 0 below shows that the flag was passed on.
    store.writeDword("PleinEcran", 0);
    store.close();
    platform::FakeClock clock(1'750'000'000'000);
    platform::FixedUserLocale english(platform::kLcidEnglishUs);
    ScreenServices services;
    services.settingsStore = &store;
    services.clock = &clock;
    services.locale = &english;
    services.programFolder = testing::TempDir();
    CLapTimerApp app(services);

    int viewerRuns = 0;
    host.onModal(102, [&](platform::Dialog& d) {
      host.advance(100);
      if (byKey) {
        host.typeChar(d, '6');
      } else {
        host.click(d, resources::timing::IdView);
      }
      d.endDialog(platform::IdCancel);
    });
    // Registered before InitInstance because both dialogs open within that call.
    host.onModal(resources::DialogViewer, [&](platform::Dialog& d) {
      ++viewerRuns;
      auto& viewer = dynamic_cast<CViewerDialog&>(d);
      EXPECT_EQ(viewer.model.recordingName1, "genets");
      // TempDir ends with a slash on this platform, as the model's folder must.
      EXPECT_EQ(viewer.model.folder, testing::TempDir());
      EXPECT_EQ(viewer.autoFullScreen, 0);
      EXPECT_EQ(viewer.text(resources::viewer::IdRecording1), "genets");
      EXPECT_EQ(viewer.caption(), "View");
      host.click(d, resources::viewer::IdClose);
    });
    app.InitInstance();
    // Without this count, a viewer that never opened would skip every check in its script and the
    // test would pass.
    EXPECT_EQ(viewerRuns, 1);
  }
}

}  // namespace
