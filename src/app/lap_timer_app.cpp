#include "app/lap_timer_app.h"

#include "platform/settings_store.h"
#include "settings/settings.h"
#include "viewer/viewer_dialog.h"

CLapTimerApp::CLapTimerApp(const ScreenServices& services) : services_(services) {
  if (!services_.viewer) {
    ownViewer_ = std::make_unique<CViewerLauncher>(services_);
    services_.viewer = ownViewer_.get();
  }
}

CLapTimerApp::~CLapTimerApp() = default;

bool CLapTimerApp::InitInstance() {
  // Both screens are built at every start, whichever runs. The performance screen does not
  // exist yet: a ModePerf of 1 runs the timing screen too.
  // services_ carries the viewer launcher; a performance screen is built with the same.
  CTimingDialog timingScreen(services_);

  const StartupSettings startup = readStartupSettings(services_.store());
  timingScreen.autoFullScreen = startup.fullScreen;

  mainWindow = &timingScreen;
  screenRun = timingScreen.resource();
  timingScreen.doModal();
  mainWindow = nullptr;
  return false;
}
