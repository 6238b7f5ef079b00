// Cost of matching one fix to its place on the reference lap: on a Genets lap at 25 Hz as the
// lap timer records it, on a 10 km lap at 25 Hz (the window keeps the cost from growing with
// the lap), with a fix far from the path at every other step (the search ahead), and a whole
// lap matched at once as the viewer's trace does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../../tests/timing/lap_recording.h"
#include "gpssim/circuit.h"
#include "gpssim/simulator.h"
#include "timing/lap_matcher.h"

namespace {

using kartivo::LapMatcher;
using kartivo::ReferenceLap;

struct Laps {
  ReferenceLap reference;
  std::vector<PlanarPoint> fixes;  // of another lap, in order
};

// Two laps of an hour-long simulated Genets session at 25 Hz with 0.3 m of noise.
const Laps& genetsLaps() {
  static const Laps laps = [] {
    Laps l;
    gpssim::Circuit circuit;
    std::string error, nmea;
    if (!gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) return l;
    gpssim::SimOptions o;
    o.rateHz = 25;
    o.laps = 3;
    o.noiseMetres = 0.3;
    if (!gpssim::simulateSession(circuit, o, nmea, nullptr, error)) return l;
    gpssim::GeoPoint a, b;
    gpssim::startLine(circuit, a, b);
    TrackDefinition lines;
    lines.start = {a.latitude, a.longitude, b.latitude, b.longitude, circuit.altitude.value_or(100)};
    const std::vector<ReferenceLap> recorded = matchtest::recordLaps(nmea, lines);
    if (recorded.size() < 2) return l;
    l.reference = recorded[0];
    l.fixes.assign(recorded[1].points().begin() + 1, recorded[1].points().end() - 1);
    return l;
  }();
  return laps;
}

// A 10 km lap: a ring of 1.6 km radius with bends, 30 m/s, 25 Hz; the other lap with noise.
const Laps& longLaps() {
  static const Laps laps = [] {
    Laps l;
    const auto at = [](double s) {
      const double a = s / 1600.0;
      const double r = 1600 + 40 * std::sin(12 * a);
      return PlanarPoint{r * std::cos(a), r * std::sin(a)};
    };
    const double length = 2 * 3.14159265358979323846 * 1600;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 0.3);
    for (double t = 0; t * 30 < length; t += 0.04) l.reference.append(at(t * 30), t);
    for (double t = 0.013; t * 30 < length; t += 0.04) {
      const PlanarPoint p = at(t * 30);
      l.fixes.push_back({p.X + noise(random), p.Y + noise(random)});
    }
    return l;
  }();
  return laps;
}

void matchEveryFix(benchmark::State& state, const Laps& laps, bool lostEveryOther) {
  if (laps.fixes.empty()) {
    state.SkipWithError("no laps");
    return;
  }
  LapMatcher matcher(laps.reference);
  std::size_t i = 0;
  for (auto _ : state) {
    PlanarPoint fix = laps.fixes[i];
    if (lostEveryOther && i % 2) fix.X += 500;
    benchmark::DoNotOptimize(matcher.match(fix));
    if (++i == laps.fixes.size()) {
      i = 0;
      matcher.restart();
    }
  }
  state.counters["points"] = static_cast<double>(laps.reference.size());
}

void BM_MatchGenetsLap(benchmark::State& state) { matchEveryFix(state, genetsLaps(), false); }
BENCHMARK(BM_MatchGenetsLap);

void BM_MatchLongLap(benchmark::State& state) { matchEveryFix(state, longLaps(), false); }
BENCHMARK(BM_MatchLongLap);

// Every other fix 500 m off the path: each one searches the rest of the lap ahead.
void BM_MatchLongLapLostEveryOtherFix(benchmark::State& state) { matchEveryFix(state, longLaps(), true); }
BENCHMARK(BM_MatchLongLapLostEveryOtherFix);

// The viewer's trace: a whole long lap matched, per lap.
void BM_MatchWholeLongLap(benchmark::State& state) {
  const Laps& laps = longLaps();
  for (auto _ : state) benchmark::DoNotOptimize(kartivo::matchLap(laps.reference, laps.fixes));
  state.counters["fixes"] = static_cast<double>(laps.fixes.size());
}
BENCHMARK(BM_MatchWholeLongLap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
