// The viewer's reload (reading the log, finding the laps, slot 2 as a copy of slot 1) on a
// two-hour 10 Hz log with 6 OBD channels written by the timing presenter: 72,000 fix records.
// On the same log, the viewer screen on the headless host (which rasterises every line):
// one repaint of the speed/distance view with all seven series drawn, and one cursor step.
// The log is written by a child process, so the peak resident size reported (peak_rss_MB)
// is the viewer's own, with the benchmark library's.
//
// The figures of a long session: the reload against a plain whole-file reader (the file read
// into memory, cut into lines and every field read as a number), reload_vs_plain, beside the
// time of reading and cutting alone (cut_lines_ms); and on a six-hour log, in a child of its
// own, the memory the loaded viewer holds (heap in use, held_MB) and the most it took while
// loading (peak resident growth, peak_MB), each against the file's size (held_vs_file,
// peak_vs_file).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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

// `hours` of laps of 60.07 s (no crossing on a tenth), logged as the timing screen logs.
void writeLog(const std::string& name, int hours) {
  nmeatest::CircleRun run;
  run.radius = 150;
  run.halfLapSeconds.assign(static_cast<std::size_t>(120 * hours), 30.035);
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
  model.settings.trackName = name;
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
void writeInChild(const std::string& name, int hours) {
  std::filesystem::create_directories(folder());
  const pid_t child = ::fork();
  if (child == 0) {
    writeLog(name, hours);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  writeInChild("twohours", 2);
}

std::string logPath(const std::string& name) { return folder() + name + ".log.txt"; }

// The file read into a string through the stream library, then cut into lines.
std::string wholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string_view> cutLines(const std::string& bytes) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    lines.emplace_back(bytes.data() + at, end - at);
    at = end + 1;
  }
  return lines;
}

// Reading and cutting alone.
std::size_t cutLinesRead(const std::string& path) { return cutLines(wholeFile(path)).size(); }

// The plain whole-file reader the reload is measured against: the file read and cut into
// lines, each line split on ';' and every field converted to a number (from_chars reads the
// number the field begins with: the hour of a time, 0 for a text), one vector of numbers
// per record. No rules, no lap detection.
std::size_t plainRead(const std::string& path) {
  const std::string bytes = wholeFile(path);
  std::vector<std::vector<double>> records;
  for (std::string_view line : cutLines(bytes)) {
    std::vector<double>& fields = records.emplace_back();
    for (std::size_t at = 0; at <= line.size();) {
      std::size_t end = line.find(';', at);
      if (end == std::string_view::npos) end = line.size();
      double value = 0;
      std::from_chars(line.data() + at, line.data() + end, value);
      fields.push_back(value);
      at = end + 1;
    }
  }
  return records.size();
}

void BM_PlainReadTwoHourLog(benchmark::State& state) {
  prepare();
  for (auto _ : state) benchmark::DoNotOptimize(plainRead(logPath("twohours")));
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(logPath("twohours"))) / 1e6;
}
BENCHMARK(BM_PlainReadTwoHourLog)->Unit(benchmark::kMillisecond);

long statusKilobytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// Loads the six-hour log in a child: heap in use and peak resident growth, in bytes.
struct LoadMemory {
  double held = 0, peak = 0;
  std::size_t samples = 0;
};
LoadMemory sixHourLoadMemory() {
  int pipeEnds[2];
  LoadMemory m;
  if (::pipe(pipeEnds) != 0) return m;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::malloc_trim(0);
    {  // the peak resident size starts again from the present one
      std::ofstream clear("/proc/self/clear_refs");
      clear << "5";
    }
    const long rssBefore = statusKilobytes("VmRSS:");
    const std::size_t heapBefore = ::mallinfo2().uordblks;
    {
      CViewerModel viewer;
      viewer.folder = folder();
      viewer.recordingName1 = "sixhours";
      viewer.reload();
      LoadMemory r;
      r.held = static_cast<double>(::mallinfo2().uordblks - heapBefore);
      r.peak = static_cast<double>(statusKilobytes("VmHWM:") - rssBefore) * 1024;
      r.samples = viewer.firstSlot.sampleCount();
      if (::write(pipeEnds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  if (::read(pipeEnds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = LoadMemory{};
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return m;
}

// The six-hour log loaded once (both slots: slot 2 shows slot 1's recording).
void BM_MemorySixHourLog(benchmark::State& state) {
  static bool written = false;
  if (!written) writeInChild("sixhours", 6);
  written = true;
  LoadMemory m;
  for (auto _ : state) m = sixHourLoadMemory();
  const double file = static_cast<double>(std::filesystem::file_size(logPath("sixhours")));
  state.counters["lines"] = static_cast<double>(m.samples);
  state.counters["file_MB"] = file / 1e6;
  state.counters["held_MB"] = m.held / 1e6;
  state.counters["peak_MB"] = m.peak / 1e6;
  state.counters["held_vs_file"] = m.held / file;
  state.counters["peak_vs_file"] = m.peak / file;
}
BENCHMARK(BM_MemorySixHourLog)->Unit(benchmark::kMillisecond)->Iterations(1);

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
  // Each reload is followed by a plain read of the same file and by reading and cutting it
  // (neither timed by the library), so that a busy machine disturbs them alike; the ratio is
  // of the reload's and the plain read's total times.
  double reload = 0, plain = 0, cut = 0;
  const auto seconds = [](auto from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  };
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    viewer.reload();
    benchmark::DoNotOptimize(viewer.timeTable.size());
    reload += seconds(t0);
    state.PauseTiming();
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plainRead(logPath("twohours")));
    plain += seconds(t1);
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(cutLinesRead(logPath("twohours")));
    cut += seconds(t2);
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["reload_ms"] = reload / runs * 1e3;
  state.counters["plain_read_ms"] = plain / runs * 1e3;
  state.counters["cut_lines_ms"] = cut / runs * 1e3;
  state.counters["reload_vs_plain"] = reload / plain;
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
