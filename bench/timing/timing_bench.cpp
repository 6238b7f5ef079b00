// Cost of the timing step per fix, and kartivo-laps' core loop on one-hour sessions at
// 10 and 25 Hz as a speed-up over real time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "../../tests/timing/nmea_stream.h"
#include "gpssim/circuit.h"
#include "gpssim/simulator.h"
#include "laps_run.h"
#include "timing/timing_presenter.h"

namespace {

class NoMessages : public platform::MessageBoxService {
 public:
  platform::MessageResult show(const std::string&, const std::string&, platform::MessageButtons,
                               platform::MessageIcon) override {
    return platform::MessageResult::Yes;
  }
  void beep(platform::MessageIcon) override {}
};

// Laps of 60.0702 s: no crossing falls on a tenth for hundreds of laps, so no fix lies on the
// start line (one that does may be missed by the crossing test's rounding).
nmeatest::CircleRun laps(int count) {
  nmeatest::CircleRun run;
  run.radius = 150;
  run.halfLapSeconds.assign(static_cast<std::size_t>(2 * count), 30.0351);
  return run;
}

const std::string& oneHourSession() {
  static const std::string session = [] {
    nmeatest::StreamOptions o;
    o.rateHz = 10;
    return laps(60).stream(o);  // 3604 s, 58 laps
  }();
  return session;
}

// Every fix of a 20-lap 10 Hz session, as the parser holds it after each RMC sentence.
const std::vector<GpsFix>& fixes() {
  static const std::vector<GpsFix> all = [] {
    nmeatest::StreamOptions o;
    o.rateHz = 10;
    const std::string text = laps(20).stream(o);
    CNmeaParser parser;
    std::vector<GpsFix> out;
    for (char c : text) {
      const auto before = parser.fix.rmcCount;
      parser.feed(&c, 1);
      if (parser.fix.rmcCount != before) out.push_back(parser.fix);
    }
    return out;
  }();
  return all;
}

void stepEveryFix(benchmark::State& state, bool log) {
  const std::vector<GpsFix>& all = fixes();
  CNmeaParser parser;
  NoMessages messages;
  CTimingPresenter presenter(parser, messages);
  const std::string path = "/tmp/kartivo-bench-" + std::to_string(::getpid()) + ".log.txt";
  presenter.settings.recordTracks = log;
  presenter.settings.appendLog = false;
  presenter.settings.logPath = path;
  presenter.resetRun();
  presenter.startRun();
  std::size_t i = 0;
  std::int32_t count = 0;
  for (auto _ : state) {
    GpsFix fix = all[i];
    fix.rmcCount = ++count;
    presenter.timingStep(fix);
    if (++i == all.size()) i = 0;
  }
  benchmark::DoNotOptimize(presenter.laps.lapTable().size());
  state.counters["laps"] = static_cast<double>(presenter.laps.lapTable().size());
  presenter.closeLog();
  ::unlink(path.c_str());
}

void BM_TimingStep(benchmark::State& state) { stepEveryFix(state, false); }
BENCHMARK(BM_TimingStep);

// With the trajectory log on: one write(2) per fix.
void BM_TimingStepWithLog(benchmark::State& state) { stepEveryFix(state, true); }
BENCHMARK(BM_TimingStepWithLog);

void BM_LapsOneHourTenHertz(benchmark::State& state) {
  const std::string& session = oneHourSession();
  std::size_t rows = 0;
  for (auto _ : state) {
    NoMessages messages;
    laps::CLapsRun run(laps::LapsOptions{}, messages);
    run.feed(reinterpret_cast<const std::uint8_t*>(session.data()), session.size());
    rows = run.presenter().laps.lapTable().size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["laps"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(session.size()));
  // Session seconds timed per second of work: the speed-up over real time.
  state.counters["speedup"] =
      benchmark::Counter(3604.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LapsOneHourTenHertz)->Unit(benchmark::kMillisecond);

// An hour of the Genets circuit (71 laps of 51 s) as the simulator's receiver sends it, at
// the rate of the argument, with 0.3 m of noise; fed whole, as the tool reads its file.
struct SimulatedHour {
  std::string nmea;
  double seconds = 0;
};

const SimulatedHour& simulatedHour(int rate) {
  static SimulatedHour hours[26];
  SimulatedHour& h = hours[rate];
  if (h.nmea.empty()) {
    gpssim::Circuit circuit;
    std::string error;
    if (!gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) return h;
    gpssim::SimOptions o;
    o.rateHz = rate;
    o.laps = 70;
    o.noiseMetres = 0.3;
    std::vector<gpssim::Crossing> crossings;
    gpssim::simulateSession(circuit, o, h.nmea, &crossings, error);
    h.seconds = crossings.empty() ? 0 : crossings.back().seconds;
  }
  return h;
}

void BM_LapsSimulatedHour(benchmark::State& state) {
  const SimulatedHour& hour = simulatedHour(static_cast<int>(state.range(0)));
  if (hour.nmea.empty()) {
    state.SkipWithError("no Genets circuit");
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    NoMessages messages;
    laps::CLapsRun run(laps::LapsOptions{}, messages);
    run.feed(reinterpret_cast<const std::uint8_t*>(hour.nmea.data()), hour.nmea.size());
    rows = run.presenter().laps.lapTable().size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["laps"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(hour.nmea.size()));
  state.counters["speedup"] =
      benchmark::Counter(hour.seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LapsSimulatedHour)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
