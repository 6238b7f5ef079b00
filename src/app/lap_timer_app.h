#pragma once
// The application object: builds both screens, reads PleinEcran and ModePerf, runs the
// chosen screen modally and ends the program when it closes. No screen outlives it.

#include <memory>

#include "performance/performance_dialog.h"
#include "platform/dialog/dialog.h"
#include "timing/timing_dialog.h"

class CLapTimerApp {
 public:
  // The services are handed to the screens (empty: the program's own). Without a viewer
  // launcher, View opens the program's viewer.
  explicit CLapTimerApp(const ScreenServices& services = {});
  ~CLapTimerApp();

  // Runs the whole program and returns false, so that the program ends when it returns.
  bool InitInstance();

  // The screen that runs (set during InitInstance, nullptr outside it).
  platform::Dialog* mainWindow = nullptr;
  // The resource number of the screen that ran last: 102 timing, 104 performance.
  int screenRun = 0;

 private:
  ScreenServices services_;
  std::unique_ptr<ViewerLauncher> ownViewer_;
};
