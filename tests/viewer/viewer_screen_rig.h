#pragma once
// The viewer screen on the headless host, over logs the timing presenter wrote: an oval circuit
// driven lap after lap, and what the paints drew.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "viewer/viewer_dialog.h"
#include "viewer_rig.h"

namespace viewertest {

// An oval of semi-axes `east` and `north` metres driven counter-clockwise from its east
// point, one lap in `lapSeconds`, with the speed swinging by 20 km/h twice a lap.
struct OvalRun {
  double east = 150, north = 100;
  double lapSeconds = 40;
  int laps = 8;
  double noiseMetres = 0;
  unsigned seed = 1;
  double speedStepPerLap = 0;  // km/h added at each lap

  double meanSpeedKmh() const {
    const double perimeter = 2 * 3.14159265358979323846 * std::sqrt((east * east + north * north) / 2);
    return perimeter / lapSeconds * 3.6;
  }
  std::string stream(const nmeatest::StreamOptions& o) const {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, noiseMetres > 0 ? noiseMetres : 1.0);
    const double w = 2 * 3.14159265358979323846 / lapSeconds;
    return nmeatest::pathStream(
        o, lapSeconds * laps,
        [&](double t) {
          nmeatest::Local p{east * std::cos(w * t), north * std::sin(w * t)};
          if (noiseMetres > 0) {
            p.east += noise(random);
            p.north += noise(random);
          }
          return p;
        },
        [&](double t) {
          return meanSpeedKmh() + 10 * std::sin(2 * w * t) + speedStepPerLap * std::floor(t / lapSeconds);
        });
  }
};

inline nmeatest::StreamOptions tenHertz() {
  nmeatest::StreamOptions o;
  o.rateHz = 10;
  return o;
}

// Lines drawn with one pen: the points of each polyline in order.
struct Polyline {
  platform::Pen pen;
  std::vector<platform::Point> points;
};

inline std::vector<Polyline> polylines(const std::vector<platform::DrawCall>& calls) {
  std::vector<Polyline> out;
  platform::Pen pen;
  for (const platform::DrawCall& c : calls) {
    if (!c.inPaint) continue;
    if (c.kind == platform::DrawCall::Kind::Pen) pen = c.pen;
    if (c.kind == platform::DrawCall::Kind::MoveTo) out.push_back({pen, {{c.x, c.y}}});
    if (c.kind == platform::DrawCall::Kind::LineTo && !out.empty()) out.back().points.push_back({c.x, c.y});
  }
  return out;
}

// The viewer on a folder, open on a headless host with large pixels (4 per dialog unit).
struct ViewerScreen {
  platform::HeadlessHost host{platform::HeadlessHost::Metrics{16, 32, 0, 0, 12}};
  platform::MemorySettingsStore store;
  platform::FakeClock clock{1'750'000'000'000};
  platform::FixedUserLocale locale{platform::kLcidEnglishUs};
  std::unique_ptr<CViewerDialog> viewer;

  ViewerScreen(const std::string& folder, const std::string& name, bool french = false)
      : locale(french ? platform::kLcidFrench : platform::kLcidEnglishUs) {
    host.setScreenSize({800, 600});
    store.open();
    store.close();
    platform::Services services;
    services.settingsStore = &store;
    services.clock = &clock;
    services.locale = &locale;
    services.programFolder = folder;
    viewer = std::make_unique<CViewerDialog>(services);
    viewer->autoFullScreen = 0;
    viewer->model.recordingName1 = name;
    EXPECT_TRUE(host.open(*viewer));
  }
  ~ViewerScreen() {
    if (viewer->isOpen()) host.close(*viewer);
  }

  CViewerDialog& dialog() { return *viewer; }
  // A view from the pop-up menu of the View button.
  void choose(int command) {
    host.choosePopup(command);
    host.click(*viewer, resources::viewer::IdShowMenu);
  }
  void cursorTo(int position) {
    host.scroll(*viewer, resources::viewer::IdCursorSlider, platform::ScrollCode::ThumbPosition, position);
  }
  // The polylines of the last paint only.
  std::vector<Polyline> repaint() {
    host.clearDrawCalls(*viewer);
    viewer->invalidate(true);
    host.flushPaints();
    return polylines(host.drawCalls(*viewer));
  }
};

}  // namespace viewertest
