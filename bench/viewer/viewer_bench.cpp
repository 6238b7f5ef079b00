// The viewer's reload (reading the log, finding the laps, slot 2 as a copy of slot 1) on a
// two-hour 10 Hz log with 6 OBD channels written by the timing presenter: 72,000 fix records.
// On the same log, the viewer screen on the headless host (which rasterises every line):
// one repaint of the speed/distance view with all seven series drawn, and one cursor step.
// The log is written by a child process, so the peak resident size reported (peak_rss_MB)
// is the viewer's own, with the benchmark library's.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "../../tests/timing/nmea_stream.h"
#include "gps/fix_queue.h"
#include "platform/settings_store.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "timing/timing_presenter.h"
#include "viewer/viewer_dialog.h"
#include "viewer/viewer_model.h"

namespace {

class NoMessages : public platform::MessageBoxService {
 public:
  platform::MessageResult show(const std::string&, const std::string&, platform::MessageButtons,
                               platform::MessageIcon) override {
    return platform::MessageResult::Yes;
  }
  void beep(platform::MessageIcon) override {}
};

// Load, coolant, manifold pressure, engine speed, vehicle speed, throttle.
class SixChannels : public ObdValueSource {
 public:
  double t = 0;
  bool pairsAvailable() const override { return true; }
  int pairCount() const override { return 6; }
  std::uint8_t pairCode(int i) const override { return Codes[i]; }
  double pairValue(int i) const override {
    const double wave = std::sin(t / 7.0 + i);
    switch (i) {
      case 0: return 55 + 40 * wave;
      case 1: return 40 + 50 * std::min(1.0, t / 600);
      case 2: return 60 + 35 * wave;
      case 3: return 4200 + 2500 * wave;
      case 4: return 68 + 30 * wave;
      default: return 50 + 49 * wave;
    }
  }

 private:
  static constexpr std::uint8_t Codes[6] = {4, 5, 11, 12, 13, 17};
};

const std::string& folder() {
  static const std::string f =
      std::filesystem::temp_directory_path().string() + "/kartivo-viewer-bench-" + std::to_string(::getpid()) + "/";
  return f;
}

// Two hours of laps of 60.07 s (no crossing on a tenth), logged as the timing screen logs.
void writeLog() {
  nmeatest::CircleRun run;
  run.radius = 150;
  run.halfLapSeconds.assign(240, 30.035);
  nmeatest::StreamOptions o;
  o.rateHz = 10;
  const std::string nmea = run.stream(o);

  CNmeaParser parser;
  NoMessages messages;
  SixChannels obd;
  CTimingPresenter model(parser, messages);
  model.obdSource = &obd;
  model.settings.obdEnabled = true;
  model.settings.recordTracks = true;
  model.settings.programFolder = folder();
  model.settings.trackName = "twohours";
  model.resetRun();
  model.startRun();
  long steps = 0;
  CFixQueue fixes(parser);
  fixes.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
  fixes.consume([&](const GpsFix& fix) {
    obd.t = static_cast<double>(steps++) / 10;
    model.timingStep(fix);
  });
  model.closeLog();
}

// In a child, so that its memory does not count.
void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  std::filesystem::create_directories(folder());
  const pid_t child = ::fork();
  if (child == 0) {
    writeLog();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

double peakRssMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReloadTwoHourLog(benchmark::State& state) {
  prepare();
  CViewerModel viewer;
  viewer.folder = folder();
  viewer.recordingName1 = "twohours";
  for (auto _ : state) {
    viewer.reload();
    benchmark::DoNotOptimize(viewer.timeTable.size());
  }
  state.counters["lines"] = static_cast<double>(viewer.firstSlot.sampleCount());
  state.counters["laps"] = static_cast<double>(viewer.firstSlot.lapCount());
  state.counters["peak_rss_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_ReloadTwoHourLog)->Unit(benchmark::kMillisecond);

// Lap detection alone, as after section lines are placed.
void BM_RecomputeLapsTwoHourLog(benchmark::State& state) {
  prepare();
  CViewerModel viewer;
  viewer.folder = folder();
  viewer.recordingName1 = "twohours";
  viewer.reload();
  for (auto _ : state) {
    viewer.recomputeLaps();
    benchmark::DoNotOptimize(viewer.timeTable.size());
  }
  state.counters["laps"] = static_cast<double>(viewer.firstSlot.lapCount());
}
BENCHMARK(BM_RecomputeLapsTwoHourLog)->Unit(benchmark::kMillisecond);

// The viewer on the two-hour log, stretched to 800 x 600, in the speed/distance view.
struct ViewerOnLog {
  platform::HeadlessHost host{platform::HeadlessHost::Metrics{16, 32, 0, 0, 12}};
  platform::MemorySettingsStore store;
  platform::FixedUserLocale locale{platform::kLcidEnglishUs};
  platform::Services services;
  std::unique_ptr<CViewerDialog> viewer;

  ViewerOnLog() {
    prepare();
    host.setScreenSize({800, 600});
    services.settingsStore = &store;
    services.locale = &locale;
    services.programFolder = folder();
    viewer = std::make_unique<CViewerDialog>(services);
    viewer->autoFullScreen = 0;
    viewer->model.recordingName1 = "twohours";
    host.open(*viewer);
    host.choosePopup(resources::viewer::CmdSpeedDistance);
    host.click(*viewer, resources::viewer::IdShowMenu);
    host.selectCombo(*viewer, resources::viewer::IdLap2, 1);
  }
  ~ViewerOnLog() { host.close(*viewer); }
};

void BM_RepaintSpeedGraphTwoHourLog(benchmark::State& state) {
  ViewerOnLog v;
  for (auto _ : state) {
    v.viewer->invalidate(true);
    v.host.flushPaints();
    v.host.clearDrawCalls(*v.viewer);
  }
  state.counters["lines"] = static_cast<double>(v.viewer->model.firstSlot.sampleCount());
  state.counters["series"] = 0;
  for (std::int32_t s : v.viewer->model.seriesAvailable) state.counters["series"] += s == CViewerModel::Drawn ? 1 : 0;
}
BENCHMARK(BM_RepaintSpeedGraphTwoHourLog)->Unit(benchmark::kMillisecond);

void BM_CursorStepTwoHourLog(benchmark::State& state) {
  ViewerOnLog v;
  v.host.scroll(*v.viewer, resources::viewer::IdCursorSlider, platform::ScrollCode::ThumbPosition, 300);
  bool forward = true;
  for (auto _ : state) {
    v.host.click(*v.viewer, forward ? resources::viewer::IdStepForward : resources::viewer::IdStepBack);
    forward = !forward;
  }
  v.host.clearDrawCalls(*v.viewer);
}
BENCHMARK(BM_CursorStepTwoHourLog)->Unit(benchmark::kMicrosecond);

struct RemoveFolder {
  ~RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
  }
} removeFolder;

}  // namespace

BENCHMARK_MAIN();
