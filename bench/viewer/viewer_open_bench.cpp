// Opening a long recording in the viewer on the Qt host (offscreen): the time table and both
// lap boxes filled from a log of 2,000 laps (a 24-hour race) and of 6,000 laps, each reload
// with the widgets brought up to date. Opening should cost about what reading the log does
// (BM_ReadLog, the model alone).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/qt/qt_host.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "timing/lap_timer.h"
#include "timing/trajectory_log.h"
#include "viewer/viewer_dialog.h"

namespace {

const std::string& folder() {
  static const std::string f =
      std::filesystem::temp_directory_path().string() + "/kartivo-viewer-open-bench-" + std::to_string(::getpid()) + "/";
  return f;
}

// Laps of 10.5 s on a circle of 50 m at 30 m/s, one fix a second, with the start line's pair
// where the timing screen writes it.
std::string logName(int laps) {
  const std::string name = "laps" + std::to_string(laps);
  const std::string path = folder() + name + ".log.txt";
  if (std::filesystem::exists(path)) return name;
  std::filesystem::create_directories(folder());
  constexpr double Pi = 3.14159265358979323846, Radius = 50, Speed = 30;
  const LocalPlane plane = LocalPlane::at(47.0, 1.0);
  CLapTimer timer;
  timer.reset();
  timer.start();
  std::string log;
  const int fixes = static_cast<int>(laps * 2 * Pi * Radius / Speed) + 3;
  for (int i = 0; i < fixes; ++i) {
    const double a = Speed * i / Radius;
    TimingSample s;
    plane.toGeodetic({Radius * std::sin(a), Radius - Radius * std::cos(a)}, s.latitude, s.longitude);
    s.latitude = std::round(s.latitude * 1e6) / 1e6;
    s.longitude = std::round(s.longitude * 1e6) / 1e6;
    s.altitude = 100;
    s.planar = geodeticToPlanar(s.latitude, s.longitude, s.altitude);
    s.timeOfDay = static_cast<std::uint32_t>((i * 100) % 8640000);
    s.speedKmh = Speed * 3.6;
    FixRecord f{s.latitude, s.longitude, s.altitude, 0, 0, 0, 0, s.planar.X, s.planar.Y, s.speedKmh, {}};
    f.hour = static_cast<int>(s.timeOfDay / 360000);
    f.minute = static_cast<int>(s.timeOfDay / 6000 % 60);
    f.second = static_cast<int>(s.timeOfDay / 100 % 60);
    log += formatFixRecord(f);
    if (timer.record(s, false).startLinePlaced) log += formatLineRecords(timer.startLine(), LineKind::Start);
  }
  std::ofstream(path, std::ios::binary) << log;
  return name;
}

// The model alone: reading the log and finding its laps.
void BM_ReadLog(benchmark::State& state) {
  CViewerModel model;
  model.folder = folder();
  model.recordingName1 = logName(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    model.reload();
    benchmark::DoNotOptimize(model.timeTable.size());
  }
  state.counters["laps"] = static_cast<double>(model.firstSlot.lapCount());
}
BENCHMARK(BM_ReadLog)->Arg(2000)->Arg(6000)->Unit(benchmark::kMillisecond);

// The same, opened in the viewer on the Qt host: the time table and the lap boxes filled.
void BM_OpenInViewer(benchmark::State& state) {
  const std::string name = logName(static_cast<int>(state.range(0)));
  platform::QtHost host;
  platform::MemorySettingsStore store;
  platform::FixedUserLocale locale{platform::kLcidEnglishUs};
  platform::Services services;
  services.settingsStore = &store;
  services.locale = &locale;
  services.programFolder = folder();
  CViewerDialog viewer(services);
  viewer.setHost(&host);
  viewer.autoFullScreen = 0;
  viewer.model.recordingName1 = name;
  QTimer::singleShot(0, [&] {
    for (auto _ : state) {
      viewer.model.reloadNeeded = true;
      viewer.viewCommand(resources::viewer::CmdTable);
      QCoreApplication::processEvents();  // the deferred list update
    }
    state.counters["laps"] = static_cast<double>(viewer.model.firstSlot.lapCount());
    viewer.endDialog(platform::IdCancel);
  });
  viewer.doModal();
}
BENCHMARK(BM_OpenInViewer)->Arg(2000)->Arg(6000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  return 0;
}
