#include "app/lap_timer_app.h"

#include "platform/settings_store.h"
#include "settings/settings.h"

bool CLapTimerApp::InitInstance() {
  // Both screens are built at every start, whichever runs. The performance screen does not
  // exist yet: a ModePerf of 1 runs the timing screen too.
  CTimingDialog timingScreen(services_);

  const StartupSettings startup = readStartupSettings(services_.store());
  timingScreen.autoFullScreen = startup.fullScreen;

  mainWindow = &timingScreen;
  screenRun = timingScreen.resource();
  timingScreen.doModal();
  mainWindow = nullptr;
  return false;
}
