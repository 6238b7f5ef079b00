#include "performance/perf_engine.h"

#include <algorithm>
#include <cmath>

#include "common/numtext.h"
#include "gps/clock_time.h"
#include "gps/timing_sample.h"

namespace {

constexpr double ThresholdKmh[] = {100.0, 200.0};
constexpr double ThresholdMetres[] = {400.0, 1000.0};

double rounded(double value, int decimals) {
  return kartivo::textToDouble(kartivo::formatFixed(value, decimals).c_str());
}

// Hundredths between two sample times (signed: a clock may go back).
double hundredthsBetween(const PerfSample& later, const PerfSample& earlier) {
  return static_cast<double>(static_cast<std::int64_t>(later.timeOfDay) - static_cast<std::int64_t>(earlier.timeOfDay));
}

// A computed time in whole hundredths, truncated as the result is; the tiny margin keeps a
// product such as 7.34 x 100 from reading 733.
std::int32_t truncatedHundredths(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int32_t>(std::trunc(value + 1e-6));
}

}  // namespace

std::optional<PerfTest> perfTestOf(int index) {
  if (index < 0 || index >= PerfTestCount) return std::nullopt;
  return static_cast<PerfTest>(index);
}

double segmentLength(const PerfSample& a, const PerfSample& b) {
  return std::hypot(b.ground.X - a.ground.X, b.ground.Y - a.ground.Y);
}

std::uint32_t continueAfter(std::uint32_t previous, std::uint32_t time) {
  time %= DayHundredths;
  std::uint64_t t = static_cast<std::uint64_t>(previous / DayHundredths) * DayHundredths + time;
  if (t + DayHundredths / 2 < previous) t += DayHundredths;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(t, UINT32_MAX));
}

// --- The run

void PerfEngine::arm(std::uint32_t deviceSeconds) {
  started = false;
  armed = true;
  samples.clear();
  samplesTest = testKind;
  hasResult = false;
  falseStart = false;
  reactionSeconds.reset();
  slopePercent.reset();
  goTime = deviceSeconds;
  plane_ = LocalPlane();
  haveStill_ = false;
  moved_ = false;
}

void PerfEngine::disarm() {
  if (armed) hasResult = false;
  armed = false;
}

PerfEvents PerfEngine::processTick(const PerfTickInput& in) {
  PerfEvents events;
  const bool newFix = in.fix.rmcCount != lastRmcCount;
  lastRmcCount = in.fix.rmcCount;
  const bool running = armed && started;
  // A run keeps its speed source and clock: without its OBD speed it cannot go on.
  if (running && runUsesObd && !in.obdSpeedActive) {
    armed = false;
    hasResult = false;
    events.sourceLost = true;
    return events;
  }
  const bool obd = running ? runUsesObd : in.obdSpeedActive;
  // GPS speed: once per new fix; OBD speed: at every tick.
  if (!newFix && !obd) return events;

  // The position as received: rounding the degrees (as the trajectory log does) would turn
  // the slow first metres of a launch into a staircase longer than the path.
  TimingSample fix;
  fix.latitude = in.fix.latitude;
  fix.longitude = in.fix.longitude;
  fix.altitude = in.fix.altitude;
  fix.satellitesUsed = in.fix.satellitesUsed;
  fix.planar = geodeticToPlanar(fix.latitude, fix.longitude, fix.altitude);
  const double received = obd ? in.obdSpeedKmh : speedKmh(in.fix);
  if (!isUsableSample(fix, in.checkSignal) || !std::isfinite(received)) return events;
  // The rules work on the speed as the samples keep it (two decimals): 99.9999 km/h from
  // a knots conversion is the 100.00 of the sample.
  const double speed = rounded(received, 2);

  if (!armed) {
    events.ready = true;
    return events;
  }

  const std::uint32_t time = obd ? in.deviceUtcTime : in.fixTime;
  if (!started) {
    if (obd) {
      started = speed > 0;  // the vehicle has begun to move
      if (!started) {
        haveStill_ = true;  // the last answer at 0 before it does
        stillTime_ = time % DayHundredths;
        stillSpeed_ = 0;
      }
    } else {
      // The driver waits for the beep and starts then: the time includes the reaction.
      started = static_cast<std::int32_t>(in.deviceSeconds - goTime) >= static_cast<std::int32_t>(StartDelaySeconds);
      events.startBeep = started;
    }
    if (!started) return events;
    events.runStarted = true;
    runMaxSpeed = speed;
    runUsesObd = obd;
    runRollout = rollout;
    plane_ = LocalPlane::at(fix.latitude, fix.longitude);
    if (!obd) haveStill_ = false;
  }

  PerfSample s;
  s.x = rounded(fix.planar.X, 6);
  s.y = rounded(fix.planar.Y, 6);
  s.speed = speed;
  s.timeOfDay = samples.empty() ? time % DayHundredths : continueAfter(samples.back().timeOfDay, time);
  s.ground = plane_.toLocal(fix.latitude, fix.longitude);
  s.altitude = std::isfinite(fix.altitude) ? fix.altitude : 0.0;
  const bool first = samples.empty();
  recordSample(s);

  if (!obd && !moved_) {
    if (speed > MovingKmh) {
      moved_ = true;
    } else {
      haveStill_ = true;
      stillTime_ = s.timeOfDay;
      stillSpeed_ = speed;
    }
  }
  if (first && !obd && speed > MovingKmh && hasResultLine(samplesTest)) {
    // Moving at the beep: no time from a standstill can count from it (the intermediate
    // table is timed between speeds, rolling).
    falseStart = true;
    hasResult = false;
    armed = false;
    events.runEnded = true;
    return events;
  }

  const bool ended = endOfRun(speed);
  if (runMaxSpeed < speed) runMaxSpeed = speed;
  if (ended) {
    armed = false;
    events.runEnded = true;
    if (hasResult) {
      const Timeline line = placeAlongRun();
      if (!runUsesObd && line.moving) reactionSeconds = (line.movingTime - samples.front().timeOfDay) / 100.0;
      computeSlope();
    }
  }
  return events;
}

// Identical consecutive samples (same position and speed texts) are stored once.
bool PerfEngine::recordSample(const PerfSample& s) {
  if (!samples.empty()) {
    const PerfSample& last = samples.back();
    if (last.x == s.x && last.y == s.y && last.speed == s.speed) return false;
  }
  samples.push_back(s);
  return true;
}

bool PerfEngine::endOfRun(double speed) {
  switch (samplesTest) {
    case PerfTest::ZeroTo100:
    case PerfTest::ZeroTo200: {
      const double threshold = ThresholdKmh[samplesTest == PerfTest::ZeroTo100 ? 0 : 1];
      if (speed < threshold) return false;
      findSpeedCrossing(threshold);
      return true;
    }
    case PerfTest::Distance400: return findDistanceCrossing(ThresholdMetres[0]);
    case PerfTest::Distance1000: return findDistanceCrossing(ThresholdMetres[1]);
    case PerfTest::Intermediate: return speed < runMaxSpeed - IntermediateDropKmh;
  }
  return false;
}

// --- Where the run goes

namespace {

// Metres from km/h over hundredths of a second.
constexpr double HundredthsKmhPerMetre = 360.0;

// The instant (from tp) at which a speed going linearly from vp to vb over `span`
// hundredths has covered `metres`; `span` when it never does.
double timeToCover(double metres, double vp, double vb, double span) {
  if (!(span > 0)) return 0;
  if (metres <= 0) return 0;
  const double r = metres * HundredthsKmhPerMetre;
  const double k = (vb - vp) / span;
  const double disc = vp * vp + 2.0 * k * r;
  if (disc < 0) return span;
  const double sum = vp + std::sqrt(disc);
  if (!(sum > 0)) return span;
  return std::clamp(2.0 * r / sum, 0.0, span);
}

}  // namespace

PerfEngine::Timeline PerfEngine::placeAlongRun() {
  Timeline line;
  const std::size_t n = samples.size();
  if (n == 0) return line;
  line.clockOrigin = samples[0].timeOfDay;
  double d = 0;
  for (std::size_t i = 0; i < n; ++i) {
    PerfSample& s = samples[i];
    const double t = s.timeOfDay;
    const double v = s.speed;
    if (line.moving) {
      const PerfSample& a = samples[i - 1];
      d += (a.speed + v) / 2.0 * (t - a.timeOfDay) / HundredthsKmhPerMetre;
    } else if (runUsesObd ? v > 0 : v > MovingKmh) {
      line.moving = true;
      if (runUsesObd) {
        // Leaving 0: back along the first two answers above 0, after the last one at 0.
        const bool lower = haveStill_ && stillTime_ < t;
        double leave = lower ? (stillTime_ + t) / 2.0 : t;
        if (i + 1 < n && samples[i + 1].speed > v && samples[i + 1].timeOfDay > s.timeOfDay)
          leave = t - v * (samples[i + 1].timeOfDay - t) / (samples[i + 1].speed - v);
        leave = std::min(leave, t);
        if (lower) leave = std::max(leave, stillTime_);
        line.movingTime = leave;
        d = v / 2.0 * (t - leave) / HundredthsKmhPerMetre;
      } else if (i == 0) {
        line.movingTime = t;  // moving at the first sample
      } else {
        double tp = samples[i - 1].timeOfDay, vp = samples[i - 1].speed;
        if (haveStill_ && stillTime_ > tp && stillTime_ < t) {
          tp = stillTime_;
          vp = stillSpeed_;
        }
        line.movingTime = tp + (MovingKmh - vp) / (v - vp) * (t - tp);
        d = (MovingKmh + v) / 2.0 * (t - line.movingTime) / HundredthsKmhPerMetre;
      }
    }
    if (!std::isfinite(d)) d = 0;
    s.distance = d;
  }
  if (!line.moving) return line;
  if (runUsesObd) line.clockOrigin = line.movingTime;
  if (runRollout) {
    if (samples[0].distance >= RolloutMetres) {
      // Covered before the first sample (OBD), from 0 at the moving instant.
      line.clockOrigin =
          line.movingTime + timeToCover(RolloutMetres, 0, samples[0].speed, samples[0].timeOfDay - line.movingTime);
    } else {
      for (std::size_t i = 0; i + 1 < n; ++i) {
        if (samples[i + 1].distance < RolloutMetres) continue;
        line.clockOrigin = instantOfDistanceInPair(i, line, RolloutMetres);
        break;
      }
    }
  }
  return line;
}

PerfEngine::PairStart PerfEngine::pairStart(std::size_t i, const Timeline& line) const {
  const PerfSample& a = samples[i];
  if (line.movingTime > a.timeOfDay) return {line.movingTime, runUsesObd ? 0.0 : MovingKmh, 0.0};
  return {static_cast<double>(a.timeOfDay), a.speed, a.distance};
}

// The pair's motion starts at the moving instant when that lies inside it.
double PerfEngine::distanceInPair(std::size_t i, const Timeline& line, double time) const {
  const PerfSample& b = samples[i + 1];
  const auto [tp, vp, dp] = pairStart(i, line);
  const double span = b.timeOfDay - tp;
  const double tau = time - tp;
  if (!(tau > 0) || !(span > 0)) return dp;
  const double k = (b.speed - vp) / span;
  return dp + (vp * tau + 0.5 * k * tau * tau) / HundredthsKmhPerMetre;
}

double PerfEngine::instantOfDistanceInPair(std::size_t i, const Timeline& line, double metres) const {
  const PerfSample& b = samples[i + 1];
  const auto [tp, vp, dp] = pairStart(i, line);
  return tp + timeToCover(metres - dp, vp, b.speed, b.timeOfDay - tp);
}

// The height gained between the first and the last second of the run (each averaged, with
// the distance of its fixes) over the distance between them.
void PerfEngine::computeSlope() {
  slopePercent.reset();
  if (samples.size() < 2) return;
  const double first = samples.front().timeOfDay, last = samples.back().timeOfDay;
  double hs = 0, ds = 0, he = 0, de = 0;
  int ns = 0, ne = 0;
  for (const PerfSample& s : samples) {
    if (s.timeOfDay <= first + 100) {
      hs += s.altitude;
      ds += s.distance;
      ++ns;
    }
    if (s.timeOfDay + 100 >= last) {
      he += s.altitude;
      de += s.distance;
      ++ne;
    }
  }
  const double run = de / ne - ds / ns;
  if (!(run >= MinimumSlopeRunMetres)) return;
  const double slope = (he / ne - hs / ns) / run * 100.0;
  if (std::isfinite(slope)) slopePercent = slope;
}

// --- Crossings

void PerfEngine::findSpeedCrossing(double threshold) {
  resultDistance = 0;
  hasResult = false;
  const std::size_t n = samples.size();
  if (n <= 2) return;  // a run that ended on its first samples has no result
  const Timeline line = placeAlongRun();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const PerfSample& a = samples[i];
    const PerfSample& b = samples[i + 1];
    if (b.speed < threshold) continue;
    double crossing = a.timeOfDay;
    if (b.speed > a.speed) {
      const double f = (threshold - a.speed) / (b.speed - a.speed);
      crossing = a.timeOfDay + f * hundredthsBetween(b, a);
      resultDistance = distanceInPair(i, line, crossing);
    } else {
      resultDistance = a.distance;
    }
    resultTime = truncatedHundredths(crossing - line.clockOrigin);
    hasResult = true;
    return;
  }
}

bool PerfEngine::findDistanceCrossing(double threshold) {
  resultMaxSpeed = 0;
  const std::size_t n = samples.size();
  if (n <= 2) return false;
  const Timeline line = placeAlongRun();
  if (!line.moving) return false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const PerfSample& a = samples[i];
    const PerfSample& b = samples[i + 1];
    if (a.speed > resultMaxSpeed) resultMaxSpeed = a.speed;
    if (b.distance <= threshold) continue;  // exactly the threshold is not yet a crossing
    const double crossing = instantOfDistanceInPair(i, line, threshold);
    const double span = hundredthsBetween(b, a);
    const double f = span > 0 ? (crossing - a.timeOfDay) / span : 1.0;
    const double atCrossing = a.speed + (b.speed - a.speed) * f;
    resultTime = truncatedHundredths(crossing - line.clockOrigin);
    if (atCrossing > resultMaxSpeed) resultMaxSpeed = atCrossing;
    hasResult = true;
    return true;
  }
  return false;
}

// Levels L, L + step, ... from the first multiple of 10 above the first speed (From at
// least). A level counts in the pair (i-1, i) when v(i-1) < L <= v(i), so equal speeds and
// pairs already past a level give nothing; a pair that passes several levels gives each
// of them its interpolated instant, and a row for each.
std::vector<IntermediateRow> PerfEngine::buildIntermediateTable(int from, int step) const {
  std::vector<IntermediateRow> rows;
  const std::size_t n = samples.size();
  if (n <= 2 || step < 1) return rows;
  const double first = samples[0].speed;
  if (!(first >= 0) || first > MaxLevelKmh) return rows;
  long level = (static_cast<long>(first) / 10 + 1) * 10;
  if (level < from) level = from;
  bool haveStart = false;
  long startLevel = 0;
  double startTime = 0;
  // The last sample, whose drop ended the run, is not examined.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const PerfSample& a = samples[i - 1];
    const PerfSample& b = samples[i];
    if (!(b.speed <= MaxLevelKmh)) continue;
    const double ta = a.timeOfDay / 100.0;
    const double dt = hundredthsBetween(b, a) / 100.0;
    while (a.speed < static_cast<double>(level) && static_cast<double>(level) <= b.speed) {
      const double crossing = dt * (static_cast<double>(level) - a.speed) / (b.speed - a.speed) + ta;
      if (haveStart) rows.push_back({static_cast<int>(startLevel), static_cast<int>(level), crossing - startTime});
      haveStart = true;
      startLevel = level;
      startTime = crossing;
      level += step;
    }
  }
  return rows;
}

namespace {

// "+1.2", "-0.4", "+0.0"
std::string signedFixed(double value) {
  std::string text = kartivo::formatFixed(std::abs(value), 1);
  const bool negative = value < 0 && text != kartivo::formatFixed(0.0, 1);
  return (negative ? "-" : "+") + text;
}

}  // namespace

std::string PerfEngine::resultText(bool frenchUi) const {
  if (!hasResultLine(samplesTest)) return "-";
  if (falseStart) return frenchUi ? "faux départ" : "false start";
  if (!hasResult) return "-";
  const std::string seconds = kartivo::formatFixed((resultTime + 0.5) / 100.0, 1);
  std::string text;
  if (samplesTest == PerfTest::ZeroTo100 || samplesTest == PerfTest::ZeroTo200) {
    text = seconds + " sec., " + kartivo::formatFixed(resultDistance, 0) + " m";
  } else {
    text = seconds + (frenchUi ? " sec., vmax=" : " sec., max spd=") + kartivo::formatFixed(resultMaxSpeed, 0) + " km/h";
  }
  std::vector<std::string> notes;
  if (reactionSeconds)
    notes.push_back((frenchUi ? "réaction " : "reaction ") + kartivo::formatFixed(*reactionSeconds, 1) + " s");
  if (runRollout) notes.push_back("rollout");
  if (slopePercent) {
    std::string slope = (frenchUi ? "pente " : "slope ") + signedFixed(*slopePercent) + " %";
    if (!comparable()) slope += frenchUi ? " : non comparable" : ": not comparable";
    notes.push_back(slope);
  }
  for (std::size_t i = 0; i < notes.size(); ++i) text += (i == 0 ? " (" : ", ") + notes[i];
  if (!notes.empty()) text += ")";
  return text;
}

// --- Stored runs

namespace {

// Ground positions of stored samples, which keep only the planar X and Y of their fixes:
// back to latitude and longitude at the lowest altitude that fits every sample (0 m unless
// a sample lies beyond the equator's radius). The hemisphere is not stored; a mirror image
// has the same distances.
void placeOnGround(std::vector<PerfSample>& samples) {
  if (samples.empty()) return;
  constexpr double EquatorialRadius = 6378137.0;
  double altitude = 0;
  for (const PerfSample& s : samples) altitude = std::max(altitude, std::hypot(s.x, s.y) - EquatorialRadius + 1e-3);
  std::vector<double> latitudes(samples.size()), longitudes(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!planarToGeodetic(samples[i].x, samples[i].y, altitude, true, latitudes[i], longitudes[i])) {
      // Not a position on the Earth (a foreign file): distances in the stored plane.
      for (PerfSample& s : samples) s.ground = {s.x - samples[0].x, s.y - samples[0].y};
      return;
    }
  }
  const LocalPlane plane = LocalPlane::at(latitudes[0], longitudes[0]);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i].ground = plane.toLocal(latitudes[i], longitudes[i]);
}

}  // namespace

void PerfEngine::loadRun(PerfTest test, std::vector<PerfSample> stored, std::optional<std::int32_t> storedTime,
                         double storedFigure, const PerfRunNotes& storedNotes) {
  armed = false;
  started = false;
  samplesTest = test;
  falseStart = false;
  reactionSeconds.reset();
  slopePercent.reset();
  runUsesObd = false;
  runRollout = false;
  haveStill_ = false;
  samples = std::move(stored);
  for (std::size_t i = 1; i < samples.size(); ++i)
    samples[i].timeOfDay = continueAfter(samples[i - 1].timeOfDay, samples[i].timeOfDay);
  placeOnGround(samples);
  placeAlongRun();
  hasResult = hasResultLine(test) && storedTime.has_value();
  if (hasResult) {
    reactionSeconds = storedNotes.reactionSeconds;
    slopePercent = storedNotes.slopePercent;
    runRollout = storedNotes.rollout;
    resultTime = *storedTime;
    if (test == PerfTest::ZeroTo100 || test == PerfTest::ZeroTo200) {
      resultDistance = storedFigure;
    } else {
      resultMaxSpeed = storedFigure;
    }
  }
}
