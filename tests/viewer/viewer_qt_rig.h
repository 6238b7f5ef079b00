#pragma once
// The timing screen on the Qt host (offscreen) over a data folder, with no receiver, its
// View command opening the viewer through the launcher as in the program, and a poller of
// what the screens show.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/qt/qt_host.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "session/screen_services.h"
#include "timing/timing_dialog.h"
#include "viewer/viewer_dialog.h"

namespace viewertest {

// Runs `step` every 20 ms until it returns true (or 10 s pass); the timer belongs to `owner`.
inline void poll(QObject& owner, const std::function<bool()>& step, int budget = 500) {
  auto* timer = new QTimer(&owner);
  auto left = std::make_shared<int>(budget);
  QObject::connect(timer, &QTimer::timeout, [timer, step, left] {
    if (step() || --*left <= 0) timer->stop();
  });
  timer->start(20);
}

// The application, the host and the timing screen on the track `track` of `folder`.
struct QtTimingScreen {
  QtTimingScreen(const std::string& folder, const std::string& track)
      : ready(settingsFor(store, track)), services(servicesFor(folder)), launcher(services) {
    services.viewer = &launcher;
    timing.emplace(services);
    timing->autoFullScreen = 0;
  }

  int argc = 1;
  char name[8] = "qt_test";
  char* argv[2] = {name, nullptr};
  QApplication app{argc, argv};
  platform::QtHost host;
  QObject timers;  // owns the pollers
  platform::MemorySettingsStore store;
  bool ready;
  platform::FakeClock clock{1'750'000'000'000};
  platform::FixedUserLocale english{platform::kLcidEnglishUs};
  ScreenServices services;
  CViewerLauncher launcher;
  std::optional<CTimingDialog> timing;

 private:
  static bool settingsFor(platform::MemorySettingsStore& store, const std::string& track) {
    store.open();
    store.writeString("Device1", "/nonexistent/kartivo-test-gps");
    store.writeString("Fichier", track);
    store.writeDword("PleinEcran", 0);
    store.close();
    return true;
  }
  ScreenServices servicesFor(const std::string& folder) {
    ScreenServices s;
    s.settingsStore = &store;
    s.clock = &clock;
    s.locale = &english;
    s.programFolder = folder;
    return s;
  }
};

}  // namespace viewertest
