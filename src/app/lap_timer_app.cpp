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
  // Both screens are built at every start, whichever runs; their ports and files open only
  // when one of them opens. Both get services_, with its viewer launcher.
  CTimingDialog timingScreen(services_);
  CPerformanceDialog performanceScreen(services_);

  const StartupSettings startup = readStartupSettings(services_.store());
  timingScreen.autoFullScreen = startup.fullScreen;
  performanceScreen.autoFullScreen = startup.fullScreen;

  platform::Dialog* chosen = &timingScreen;
  if (startup.startsInPerformanceMode()) chosen = &performanceScreen;

  mainWindow = chosen;
  screenRun = chosen->resource();
  chosen->doModal();
  mainWindow = nullptr;
  return false;
}
