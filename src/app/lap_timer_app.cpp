#include "app/lap_timer_app.h"

#include "app/settings.h"
#include "platform/settings_store.h"

bool CLapTimerApp::InitInstance() {
  // Both screens are built at every start, whichever runs. The performance screen does not
  // exist yet: a ModePerf of 1 runs the timing screen too.
  CTimingDialog timingScreen(services_);

  platform::SettingsStore& store = services_.settingsStore ? *services_.settingsStore : platform::settingsStore();
  const StartupSettings startup = readStartupSettings(store);
  timingScreen.autoFullScreen = startup.fullScreen;

  mainWindow = &timingScreen;
  screenRun = timingScreen.resource();
  timingScreen.doModal();
  mainWindow = nullptr;
  return false;
}
