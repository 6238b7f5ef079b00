// Places on a lap: the reference lap, the forward-only matcher, the live delta and its texts;
// then the predicted lap on simulated sessions of the Genets circuit timed by the lap timer,
// and on the real kart session when it is there.
#include "timing/lap_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gpssim/circuit.h"
#include "gpssim/simulator.h"
#include "lap_recording.h"
#include "support/files.h"

using kartivo::LapMatcher;
using kartivo::LapPlace;
using kartivo::ReferenceLap;

namespace {

constexpr double Pi = 3.14159265358979323846;

// --- Laps along a curve given by a parameter, driven at a constant speed

struct Curve {
  std::vector<PlanarPoint> points;  // dense
  std::vector<double> metres;
  std::vector<PlanarPoint> normals;  // unit, to the left
};

Curve denseCurve(const std::function<PlanarPoint(double)>& at, double from, double to, int count = 20000) {
  Curve c;
  for (int i = 0; i <= count; ++i) c.points.push_back(at(from + (to - from) * i / count));
  double run = 0;
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    if (i > 0) run += std::hypot(c.points[i].X - c.points[i - 1].X, c.points[i].Y - c.points[i - 1].Y);
    c.metres.push_back(run);
    const PlanarPoint a = c.points[i == 0 ? 0 : i - 1], b = c.points[std::min(i + 1, c.points.size() - 1)];
    const double l = std::hypot(b.X - a.X, b.Y - a.Y);
    c.normals.push_back({-(b.Y - a.Y) / l, (b.X - a.X) / l});
  }
  return c;
}

// The point `s` metres along the curve, `offset` metres to its left.
PlanarPoint along(const Curve& c, double s, double offset = 0) {
  const auto it = std::upper_bound(c.metres.begin(), c.metres.end(), s);
  const std::size_t i =
      std::clamp<std::size_t>(static_cast<std::size_t>(it - c.metres.begin()), 1, c.points.size() - 1);
  const double u = std::clamp((s - c.metres[i - 1]) / (c.metres[i] - c.metres[i - 1]), 0.0, 1.0);
  const PlanarPoint p{c.points[i - 1].X + u * (c.points[i].X - c.points[i - 1].X),
                      c.points[i - 1].Y + u * (c.points[i].Y - c.points[i - 1].Y)};
  return {p.X + offset * c.normals[i].X, p.Y + offset * c.normals[i].Y};
}

struct Drive {
  double speed = 15;  // m/s
  double rateHz = 10;
  double phase = 0;   // seconds of the first fix after the start line
  double offset = 0;  // metres left of the curve
  double noise = 0;   // standard deviation, east and north
  std::uint32_t seed = 1;
};

// A lap of the curve as the lap timer would give it: the start line, fixes every 1/rate s,
// the finish line.
ReferenceLap driveLap(const Curve& c, const Drive& d) {
  std::mt19937 random(d.seed);
  std::normal_distribution<double> noise(0, d.noise > 0 ? d.noise : 1);
  const auto shake = [&](PlanarPoint p) {
    if (d.noise > 0) {
      p.X += noise(random);
      p.Y += noise(random);
    }
    return p;
  };
  const double lapSeconds = c.metres.back() / d.speed;
  ReferenceLap lap;
  lap.append(along(c, 0, d.offset), 0);
  for (double t = d.phase > 0 ? d.phase : 1 / d.rateHz; t < lapSeconds; t += 1 / d.rateHz)
    lap.append(shake(along(c, t * d.speed, d.offset)), t);
  lap.append(along(c, c.metres.back(), d.offset), lapSeconds);
  return lap;
}

// The fixes of a lap: its points without the two crossings.
std::vector<PlanarPoint> fixesOf(const ReferenceLap& lap) { return {lap.points().begin() + 1, lap.points().end() - 1}; }

// A figure eight 200 m wide, from its east end: the path crosses itself at the origin.
PlanarPoint figureEight(double t) { return {100 * std::sin(t), 100 * std::sin(t) * std::cos(t)}; }

// A hairpin: 80 m east, a half turn of radius 3 m, 80 m back west 6 m north of the way out.
PlanarPoint hairpin(double u) {
  if (u < 80) return {u, 0};
  if (u < 80 + 3 * Pi) {
    const double a = (u - 80) / 3 - Pi / 2;
    return {80 + 3 * std::cos(a), 3 + 3 * std::sin(a)};
  }
  return {80 - (u - 80 - 3 * Pi), 6};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

double maxAbs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

}  // namespace

// --- The reference lap

TEST(ReferenceLap, KeepsTheLengthAlongThePath) {
  ReferenceLap lap({{0, 0}, {3, 4}, {3, 4}, {3, 10}}, {0, 1, 1.5, 2});
  EXPECT_EQ(lap.metres(), (std::vector<double>{0, 5, 5, 11}));
  EXPECT_DOUBLE_EQ(lap.length(), 11);
  EXPECT_DOUBLE_EQ(lap.lapSeconds(), 2);
  EXPECT_TRUE(lap.usable());

  ReferenceLap built;
  for (std::size_t i = 0; i < lap.size(); ++i) built.append(lap.points()[i], lap.seconds()[i]);
  EXPECT_EQ(built.metres(), lap.metres());
}

TEST(ReferenceLap, TellsWhatCannotBeMatchedAgainst) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<PlanarPoint> points;
    std::vector<double> seconds;
  } cases[] = {
      {"no point", {}, {}},
      {"one point", {{0, 0}}, {0}},
      {"points and times of different counts", {{0, 0}, {10, 0}}, {0}},
      {"no length", {{1, 1}, {1, 1}}, {0, 1}},
      {"no time", {{0, 0}, {10, 0}}, {2, 2}},
      {"a time going back", {{0, 0}, {10, 0}, {20, 0}}, {0, 2, 1}},
      {"a position not finite", {{0, 0}, {nan, 0}, {20, 0}}, {0, 1, 2}},
      {"a time not finite", {{0, 0}, {10, 0}}, {0, nan}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReferenceLap(c.points, c.seconds).usable());
    LapMatcher matcher(ReferenceLap(c.points, c.seconds));
    EXPECT_FALSE(matcher.match({0, 0}).found);
  }
}

// --- Matching

TEST(LapMatcher, ProjectsOnTheSegmentAndInterpolatesTimeAndFraction) {
  LapMatcher matcher(ReferenceLap({{0, 0}, {10, 0}, {10, 10}}, {0, 1, 3}));
  const LapPlace a = matcher.match({4, 1.5});
  EXPECT_TRUE(a.found);
  EXPECT_EQ(a.segment, 0u);
  EXPECT_DOUBLE_EQ(a.along, 0.4);
  EXPECT_DOUBLE_EQ(a.seconds, 0.4);
  EXPECT_DOUBLE_EQ(a.metres, 4);
  EXPECT_DOUBLE_EQ(a.fraction, 0.2);
  EXPECT_DOUBLE_EQ(a.offset, 1.5);

  const LapPlace b = matcher.match({11, 7.5});
  EXPECT_EQ(b.segment, 1u);
  EXPECT_DOUBLE_EQ(b.along, 0.75);
  EXPECT_DOUBLE_EQ(b.seconds, 2.5);
  EXPECT_DOUBLE_EQ(b.fraction, 0.875);
  EXPECT_DOUBLE_EQ(b.offset, 1);

  // A fix not finite: no place, and the matcher goes on as before.
  EXPECT_FALSE(matcher.match({std::numeric_limits<double>::quiet_NaN(), 0}).found);

  // Beyond the finish: held at the finish line.
  const LapPlace c = matcher.match({10, 14});
  EXPECT_DOUBLE_EQ(c.fraction, 1);
  EXPECT_DOUBLE_EQ(c.seconds, 3);
}

TEST(LapMatcher, NeverGoesBackMoreThanItsToleranceAndStartsAgainOnRestart) {
  LapMatcher matcher(ReferenceLap({{0, 0}, {100, 0}}, {0, 10}));
  EXPECT_DOUBLE_EQ(matcher.match({10, 0}).metres, 10);
  EXPECT_DOUBLE_EQ(matcher.match({20, 0}).metres, 20);
  EXPECT_DOUBLE_EQ(matcher.match({17, 0}).metres, 17);  // noise: a little back is kept
  EXPECT_DOUBLE_EQ(matcher.match({2, 0}).metres, 15);   // far back: held at the tolerance
  EXPECT_DOUBLE_EQ(matcher.match({21, 0}).metres, 21);
  matcher.restart();
  EXPECT_DOUBLE_EQ(matcher.match({2, 0}).metres, 2);
  // A first fix beyond the window's reach (a low rate): followed on along the path to it.
  matcher.restart();
  EXPECT_DOUBLE_EQ(matcher.match({25, 1}).metres, 25);
}

TEST(LapMatcher, FarFromTheWindowLooksAheadNeverBack) {
  // 1 km west to east, then back 10 m north of the way out.
  LapMatcher matcher(ReferenceLap({{0, 0}, {1000, 0}, {1000, 10}, {0, 10}}, {0, 40, 41, 81}));
  const struct {
    const char* what;
    PlanarPoint fix;
    double metres;
  } steps[] = {
      {"a first fix far into the lap: on the first part ahead that comes near, not the nearer way back", {500, 6}, 500},
      {"off the path everywhere: the nearest place from the leap stands, which confirms it", {505, -60}, 505},
      {"back on the way out", {510, 0.5}, 510},
      {"far from the window and near the way back only: found there, a leap", {700, 20}, 1310},
      {"the next fix on the way out again: the leap is not confirmed", {515, 0.4}, 515},
      {"the leap again", {700, 20}, 1310},
      {"the next fix on the way back: confirmed", {690, 10}, 1320},
      {"behind: never searched back there; the window's nearest place stands", {900, -3}, 1315},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_NEAR(matcher.match(s.fix).metres, s.metres, 1e-9);
  }
}

TEST(LapMatcher, ASingleWildFixDoesNotCarryThePlaceAway) {
  LapMatcher matcher(ReferenceLap({{0, 0}, {1000, 0}}, {0, 40}));
  for (double x : {10.0, 13.0, 16.0}) EXPECT_DOUBLE_EQ(matcher.match({x, 0.2}).metres, x);
  EXPECT_DOUBLE_EQ(matcher.match({216, 0}).metres, 216);  // a glitch 200 m ahead
  for (double x : {19.0, 22.0, 25.0}) EXPECT_DOUBLE_EQ(matcher.match({x, 0.2}).metres, x);
}

// A path that passes near itself: a figure eight (it crosses itself) and a tight hairpin
// (legs 6 m apart), driven on another line, slower and with noise. The place never jumps to
// the other branch: the delta stays on the line it should follow at every fix.
TEST(LapMatcher, APathThatPassesNearItselfDoesNotJump) {
  struct Case {
    const char* what;
    Curve curve;
    Drive reference, driven;
    bool nearestOfAllJumps;  // the fixture shows the fault a window prevents
  } cases[] = {
      {"figure eight",
       denseCurve(figureEight, Pi / 2, 5 * Pi / 2),
       {15, 10, 0, 0, 0, 1},
       {14.7, 10, 0.05, 1.0, 0.5, 3},
       true},
      {"figure eight at 1 Hz",
       denseCurve(figureEight, Pi / 2, 5 * Pi / 2),
       {30, 1, 0, 0, 0, 1},
       {29.4, 1, 0.5, 1.0, 0.5, 5},
       false},
      {"hairpin", denseCurve(hairpin, 0, 160 + 3 * Pi), {15, 10, 0, 0, 0, 1}, {14.7, 10, 0.05, 0.5, 0.3, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReferenceLap reference = driveLap(c.curve, c.reference);
    const ReferenceLap driven = driveLap(c.curve, c.driven);
    const std::vector<LapPlace> places = kartivo::matchLap(reference, fixesOf(driven));
    double worst = 0, previousMetres = 0;
    for (std::size_t k = 0; k < places.size(); ++k) {
      const double elapsed = driven.seconds()[k + 1];
      const double expected = elapsed * (1 - c.driven.speed / c.reference.speed);  // 2 % slower
      worst = std::max(worst, std::fabs(kartivo::liveDelta(elapsed, places[k], reference).deltaSeconds - expected));
      EXPECT_GT(places[k].metres, previousMetres - 5) << "fix " << k;
      previousMetres = std::max(previousMetres, places[k].metres);
    }
    EXPECT_LT(worst, 0.15);

    if (c.nearestOfAllJumps) {
      const std::vector<LapPlace> global =
          kartivo::matchLap(reference, fixesOf(driven), kartivo::MatchWindow{1e9, 1e9, 0, 1e9});
      double globalWorst = 0;
      for (std::size_t k = 0; k < global.size(); ++k) {
        const double elapsed = driven.seconds()[k + 1];
        globalWorst = std::max(globalWorst, std::fabs(elapsed - global[k].seconds));
      }
      EXPECT_GT(globalWorst, 5);
    }
  }
}

// --- The live delta

TEST(LiveDelta, IsElapsedMinusTheReferenceAndPredictsTheLap) {
  const ReferenceLap reference({{0, 0}, {100, 0}}, {0, 50});
  LapMatcher matcher(reference);
  const auto d = kartivo::liveDelta(21.5, matcher.match({40, 2}), reference);
  EXPECT_DOUBLE_EQ(d.deltaSeconds, 1.5);
  EXPECT_DOUBLE_EQ(d.predictedSeconds, 51.5);
  const auto none = kartivo::liveDelta(21.5, LapPlace{}, reference);
  EXPECT_EQ(none.deltaSeconds, 0);
  EXPECT_EQ(none.predictedSeconds, 0);
}

TEST(LiveDelta, TextsShowTenthsWithTheSign) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double seconds;
    const char* delta;
    const char* predicted;
  } cases[] = {
      {0.4, "+0''4", "0''4"},     {-0.2, "-0''2", "-"},          {0.0, "+0''0", "-"},
      {-0.04, "+0''0", "-"},      {0.05, "+0''1", "0''1"},       {-1.25, "-1''3", "-"},
      {12.96, "+13''0", "13''0"}, {58.94, "+58''9", "58''9"},    {59.4, "+0'59''4", "0'59''4"},
      {-62.5, "-1'02''5", "-"},   {65.3, "+1'05''3", "1'05''3"}, {nan, "-", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(kartivo::formatDelta(c.seconds), c.delta);
    EXPECT_EQ(kartivo::formatPredictedLap(c.seconds), c.predicted);
  }
}

// --- On simulated sessions of the Genets circuit

namespace {

gpssim::Circuit genets() {
  gpssim::Circuit circuit;
  std::string error;
  EXPECT_TRUE(gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) << error;
  return circuit;
}

TrackDefinition startLineOf(const gpssim::Circuit& circuit) {
  gpssim::GeoPoint a, b;
  gpssim::startLine(circuit, a, b);
  TrackDefinition d;
  d.start = {a.latitude, a.longitude, b.latitude, b.longitude, circuit.altitude.value_or(100)};
  return d;
}

std::vector<ReferenceLap> simulatedLaps(const gpssim::SimOptions& o) {
  const gpssim::Circuit circuit = genets();
  std::string nmea, error;
  EXPECT_TRUE(gpssim::simulateSession(circuit, o, nmea, nullptr, error)) << error;
  return matchtest::recordLaps(nmea, startLineOf(circuit));
}

// What one lap driven against a reference shows at the first fix at 98 % of the reference,
// matched by position and by distance travelled; and the delta at every fix.
struct LapFigures {
  double predictedError = 0;          // predicted lap - lap time, by position
  double distancePredictedError = 0;  // the same, by distance travelled
  std::vector<double> deltas;
  bool reached = false;  // a fix at 98 % or more
};

LapFigures figures(const ReferenceLap& reference, const ReferenceLap& lap) {
  LapFigures f;
  LapMatcher matcher(reference);
  for (std::size_t k = 1; k + 1 < lap.size(); ++k) {
    const double elapsed = lap.seconds()[k];
    const LapPlace place = matcher.match(lap.points()[k]);
    const auto d = kartivo::liveDelta(elapsed, place, reference);
    f.deltas.push_back(d.deltaSeconds);
    if (!f.reached && place.fraction >= 0.98) {
      f.reached = true;
      f.predictedError = d.predictedSeconds - lap.lapSeconds();
      // By distance: the reference's time at the metres this lap has driven.
      const std::vector<double>& m = reference.metres();
      const double driven = std::min(lap.metres()[k], reference.length());
      const std::size_t i = std::clamp<std::size_t>(
          static_cast<std::size_t>(std::upper_bound(m.begin(), m.end(), driven) - m.begin()), 1, m.size() - 1);
      const double u = m[i] > m[i - 1] ? (driven - m[i - 1]) / (m[i] - m[i - 1]) : 0;
      const double at = reference.seconds()[i - 1] + u * (reference.seconds()[i] - reference.seconds()[i - 1]);
      f.distancePredictedError = elapsed + reference.lapSeconds() - at - lap.lapSeconds();
    }
  }
  return f;
}

// The session's best lap against every other one.
struct SessionFigures {
  std::vector<double> errors, distanceErrors;
  int laps = 0;
};

// Laps with no fix at 98 % (a low rate) are left out.
SessionFigures againstBest(const std::vector<ReferenceLap>& laps) {
  SessionFigures s;
  s.laps = static_cast<int>(laps.size());
  if (laps.empty()) return s;
  const auto best = std::min_element(laps.begin(), laps.end(), [](const ReferenceLap& a, const ReferenceLap& b) {
    return a.lapSeconds() < b.lapSeconds();
  });
  for (auto it = laps.begin(); it != laps.end(); ++it) {
    if (it == best) continue;
    const LapFigures f = figures(*best, *it);
    if (!f.reached) continue;
    s.errors.push_back(f.predictedError);
    s.distanceErrors.push_back(f.distancePredictedError);
  }
  return s;
}

}  // namespace

// Each lap of a session against itself, from the lap timer's laps: 0.00 at every fix.
TEST(LiveDeltaOnSessions, TheReferenceAgainstItselfReadsZeroAtEveryFix) {
  for (int rate : {1, 10, 25}) {
    SCOPED_TRACE(rate);
    gpssim::SimOptions o;
    o.rateHz = rate;
    o.laps = 3;
    o.noiseMetres = 0.3;
    const std::vector<ReferenceLap> laps = simulatedLaps(o);
    ASSERT_GE(laps.size(), 2u);
    for (const ReferenceLap& lap : laps) {
      const LapFigures f = figures(lap, lap);
      EXPECT_LT(maxAbs(f.deltas), 1e-9);
      EXPECT_LT(std::fabs(f.predictedError), 1e-9);
      for (double d : f.deltas) ASSERT_EQ(kartivo::formatDelta(d), "+0''0");
    }
  }
}

// A lap driven 2 % slower everywhere (the same path, every instant stretched): the delta
// grows in proportion to the time driven, to 2 % of the lap at the finish.
TEST(LiveDeltaOnSessions, ALapTwoPercentSlowerGrowsLinearly) {
  const gpssim::Circuit circuit = genets();
  gpssim::SimOptions o;
  o.laps = 2;
  gpssim::CGpsSimulator sim(circuit, o);
  ASSERT_TRUE(sim.ok()) << sim.error();
  const double start = sim.crossings()[1].seconds, lapSeconds = sim.crossings()[2].seconds - start;
  const TrackDefinition lines = startLineOf(circuit);
  const LocalPlane plane = LocalPlane::at(lines.start.latitudeA, lines.start.longitudeA);
  const auto at = [&](double seconds) {
    gpssim::GeoPoint p;
    double speed = 0, course = 0;
    sim.stateAt(start + seconds, p, speed, course);
    return plane.toLocal(p.latitude, p.longitude);
  };
  for (double rate : {10.0, 25.0}) {
    SCOPED_TRACE(rate);
    ReferenceLap reference;
    for (double t = 0; t < lapSeconds; t += 1 / rate) reference.append(at(t), t);
    reference.append(at(lapSeconds), lapSeconds);

    LapMatcher matcher(reference);
    double worst = 0, last = 0;
    for (double t = 0.37 / rate; t < 1.02 * lapSeconds; t += 1 / rate) {
      const auto d = kartivo::liveDelta(t, matcher.match(at(t / 1.02)), reference);
      worst = std::max(worst, std::fabs(d.deltaSeconds - (t - t / 1.02)));
      last = d.deltaSeconds;
    }
    EXPECT_LT(worst, 0.005);
    EXPECT_NEAR(last, 0.02 * lapSeconds, 0.03);
  }
}

// 0.3 m of noise on every fix of laps driven exactly as the reference: the delta is 0 on the
// whole, within a few hundredths at every fix, and moves about its lap's own level (set by
// where the noise put the start crossing) by no more than the noise along the path explains:
// the time the reference takes to drive it.
TEST(LiveDeltaOnSessions, NoiseMovesTheDeltaByAFewHundredthsAtMost) {
  gpssim::SimOptions clean;
  clean.rateHz = 10;
  clean.laps = 2;
  const std::vector<ReferenceLap> reference = simulatedLaps(clean);
  ASSERT_FALSE(reference.empty());
  const ReferenceLap& r = reference.front();
  for (int rate : {10, 25}) {
    SCOPED_TRACE(rate);
    gpssim::SimOptions noisy = clean;
    noisy.rateHz = rate;
    noisy.laps = 5;
    noisy.noiseMetres = 0.3;
    noisy.seed = 7;
    const std::vector<ReferenceLap> laps = simulatedLaps(noisy);
    ASSERT_GE(laps.size(), 4u);
    std::vector<double> all, metres;
    for (const ReferenceLap& lap : laps) {
      LapMatcher matcher(r);
      std::vector<double> deltas, speeds;
      for (std::size_t k = 1; k + 1 < lap.size(); ++k) {
        const LapPlace place = matcher.match(lap.points()[k]);
        deltas.push_back(kartivo::liveDelta(lap.seconds()[k], place, r).deltaSeconds);
        const std::size_t i = place.segment;
        speeds.push_back((r.metres()[i + 1] - r.metres()[i]) / (r.seconds()[i + 1] - r.seconds()[i]));
      }
      const double level = median(deltas);
      for (std::size_t k = 0; k < deltas.size(); ++k) metres.push_back((deltas[k] - level) * speeds[k]);
      all.insert(all.end(), deltas.begin(), deltas.end());
    }
    double squares = 0;
    for (double d : all) squares += d * d;
    const double rms = std::sqrt(squares / static_cast<double>(all.size()));
    std::printf(
        "noise 0.3 m at %d Hz: delta rms %.4f s, max %.4f s; about the lap's level, as metres along the "
        "path, max %.2f m\n",
        rate, rms, maxAbs(all), maxAbs(metres));
    EXPECT_LT(rms, 0.02);
    EXPECT_LT(std::fabs(median(all)), 0.01);
    EXPECT_LT(maxAbs(all), 0.12);
    EXPECT_LT(maxAbs(metres), 1.5);  // 5 standard deviations
  }
}

// The predicted lap at 98 % of the reference, against the lap's own time, on sessions with
// noise and laps of different paces: by position, and by distance travelled for comparison.
TEST(LiveDeltaOnSessions, PredictedLapAtNinetyEightPercent) {
  for (int rate : {1, 5, 10, 25}) {
    SCOPED_TRACE(rate);
    gpssim::SimOptions o;
    o.rateHz = rate;
    o.laps = 12;
    o.noiseMetres = 0.3;
    o.lapSpreadPercent = 1.5;
    o.seed = 11;
    const SessionFigures s = againstBest(simulatedLaps(o));
    ASSERT_GE(s.errors.size(), 8u);
    std::vector<double> absolute, distanceAbsolute;
    for (double e : s.errors) absolute.push_back(std::fabs(e));
    for (double e : s.distanceErrors) distanceAbsolute.push_back(std::fabs(e));
    std::printf(
        "Genets %d Hz, %d laps: predicted at 98 %% median %.3f s, max %.3f s; by distance median %.3f s, "
        "max %.3f s\n",
        rate, s.laps, median(absolute), maxAbs(s.errors), median(distanceAbsolute), maxAbs(s.distanceErrors));
    EXPECT_LE(median(absolute), 0.03);
    EXPECT_LE(maxAbs(s.errors), 0.10);
  }
}

// --- The real kart session, when it is there (25 Hz, Orlando), and every fifth fix of it

TEST(LiveDeltaOnSessions, PredictedLapOnTheRealKartSession) {
  const std::string path = KARTIVO_SOURCE_DIR "/../shared/data/sessions/okc-tillotson-plain.nmea";
  if (!std::ifstream(path)) GTEST_SKIP() << "no " << path;
  const std::string nmea = testsupport::readFile(path);
  TrackDefinition lines;
  lines.start = {28.41270817056385, -81.37973266418031, 28.41273038679321, -81.37957048753776, 0};
  for (int every : {1, 5}) {
    SCOPED_TRACE(every);
    std::vector<ReferenceLap> laps = matchtest::recordLaps(nmea, lines, false, every);
    ASSERT_GE(laps.size(), 3u);

    // Laps far from the median distance (a pit stop, a cut) are no reference and no lap.
    std::vector<double> lengths;
    for (const ReferenceLap& lap : laps) lengths.push_back(lap.length());
    const double typical = median(lengths);
    std::erase_if(
        laps, [&](const ReferenceLap& lap) { return lap.length() > 1.5 * typical || lap.length() < 0.5 * typical; });
    for (const ReferenceLap& lap : laps) EXPECT_LT(maxAbs(figures(lap, lap).deltas), 1e-9);

    const SessionFigures s = againstBest(laps);
    std::vector<double> absolute, distanceAbsolute;
    for (double e : s.errors) absolute.push_back(std::fabs(e));
    for (double e : s.distanceErrors) distanceAbsolute.push_back(std::fabs(e));
    std::printf(
        "kart session at %d Hz, %zu laps: predicted at 98 %% median %.3f s, max %.3f s; by distance median "
        "%.3f s, max %.3f s\n",
        25 / every, laps.size(), median(absolute), maxAbs(s.errors), median(distanceAbsolute),
        maxAbs(s.distanceErrors));
    EXPECT_LE(median(absolute), 0.03);
    EXPECT_LE(maxAbs(s.errors), 0.10);
  }
}
