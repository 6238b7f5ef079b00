#include "performance/perf_engine.h"

#include <algorithm>
#include <cmath>

#include "common/numtext.h"
#include "timing/lap_row.h"
#include "timing/timing_sample.h"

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
  goTime = deviceSeconds;
  plane_ = LocalPlane();
}

void PerfEngine::disarm() {
  if (armed) hasResult = false;
  armed = false;
}

PerfEvents PerfEngine::processTick(const PerfTickInput& in) {
  PerfEvents events;
  // Without OBD the engine works once per new fix; with it, at every tick.
  if (in.fix.rmcCount == lastRmcCount && !in.obdSpeedActive) return events;
  lastRmcCount = in.fix.rmcCount;

  // The position as received: rounding the degrees (as the trajectory log does) would turn
  // the slow first metres of a launch into a staircase longer than the path.
  TimingSample fix;
  fix.latitude = in.fix.latitude;
  fix.longitude = in.fix.longitude;
  fix.altitude = in.fix.altitude;
  fix.satellitesUsed = in.fix.satellitesUsed;
  fix.planar = geodeticToPlanar(fix.latitude, fix.longitude, fix.altitude);
  const double received = in.obdSpeedActive ? in.obdSpeedKmh : speedKmh(in.fix);
  if (!isUsableSample(fix, in.checkSignal) || !std::isfinite(received)) return events;
  // The rules work on the speed as the samples keep it (two decimals): 99.9999 km/h from
  // a knots conversion is the 100.00 of the sample.
  const double speed = rounded(received, 2);

  if (!armed) {
    events.ready = true;
    return events;
  }

  if (!started) {
    if (in.obdSpeedActive) {
      started = speed > 0;  // the vehicle has begun to move
    } else {
      // The driver waits for the beep and starts then: the time includes the reaction.
      started = static_cast<std::int32_t>(in.deviceSeconds - goTime) >= static_cast<std::int32_t>(StartDelaySeconds);
      events.startBeep = started;
    }
    if (!started) return events;
    events.runStarted = true;
    runMaxSpeed = speed;
    plane_ = LocalPlane::at(fix.latitude, fix.longitude);
  }

  PerfSample s;
  s.x = rounded(fix.planar.X, 6);
  s.y = rounded(fix.planar.Y, 6);
  s.speed = speed;
  const std::uint32_t time = in.obdSpeedActive ? in.deviceUtcTime : in.fixTime;
  s.timeOfDay = samples.empty() ? time % DayHundredths : continueAfter(samples.back().timeOfDay, time);
  s.ground = plane_.toLocal(fix.latitude, fix.longitude);
  recordSample(s);

  const bool ended = endOfRun(speed);
  if (runMaxSpeed < speed) runMaxSpeed = speed;
  if (ended) {
    armed = false;
    events.runEnded = true;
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

// --- Crossings

void PerfEngine::findSpeedCrossing(double threshold) {
  resultDistance = 0;
  hasResult = false;
  const std::size_t n = samples.size();
  if (n <= 2) return;  // a run that ended on its first samples has no result
  double distance = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const PerfSample& a = samples[i];
    const PerfSample& b = samples[i + 1];
    const double length = segmentLength(a, b);
    if (b.speed < threshold) {
      distance += length;
      continue;
    }
    const double base = hundredthsBetween(a, samples[0]);
    if (b.speed > a.speed) {
      const double f = (threshold - a.speed) / (b.speed - a.speed);
      resultDistance = distance + f * length;
      resultTime = truncatedHundredths(hundredthsBetween(b, a) * f + base);
    } else {
      resultDistance = distance;
      resultTime = truncatedHundredths(base);
    }
    hasResult = true;
    return;
  }
}

bool PerfEngine::findDistanceCrossing(double threshold) {
  resultMaxSpeed = 0;
  const std::size_t n = samples.size();
  if (n <= 2) return false;
  double distance = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const PerfSample& a = samples[i];
    const PerfSample& b = samples[i + 1];
    if (a.speed > resultMaxSpeed) resultMaxSpeed = a.speed;
    const double length = segmentLength(a, b);
    const double next = distance + length;
    if (next <= threshold) {  // exactly the threshold is not yet a crossing
      distance = next;
      continue;
    }
    const double f = (threshold - distance) / length;
    resultTime = truncatedHundredths(hundredthsBetween(b, a) * f + hundredthsBetween(a, samples[0]));
    const double atCrossing = a.speed + (b.speed - a.speed) * f;
    if (atCrossing > resultMaxSpeed) resultMaxSpeed = atCrossing;
    hasResult = true;
    return true;
  }
  return false;
}

// Levels L, L + step, ... from the first multiple of 10 above the first speed (From at
// least). A level counts in the pair (i-1, i) only when v(i-1) < L <= v(i), so equal
// speeds and pairs already past a level give nothing; when one pair passes several levels,
// the row up to the first is added and the highest starts the next row.
std::vector<IntermediateRow> PerfEngine::buildIntermediateTable(int from, int step) const {
  std::vector<IntermediateRow> rows;
  const std::size_t n = samples.size();
  if (n <= 2 || step < 1) return rows;
  const double first = samples[0].speed;
  if (!(first >= 0) || first > 1e6) return rows;
  long level = (static_cast<long>(first) / 10 + 1) * 10;
  if (level < from) level = from;
  bool haveStart = false;
  long startLevel = 0;
  double startTime = 0;
  // The last sample, whose drop ended the run, is not examined.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const PerfSample& a = samples[i - 1];
    const PerfSample& b = samples[i];
    if (!(a.speed < static_cast<double>(level) && static_cast<double>(level) <= b.speed) || b.speed > 1e6) continue;
    const double ta = a.timeOfDay / 100.0;
    const double dt = hundredthsBetween(b, a) / 100.0;
    const auto crossing = [&](long l) { return dt * (static_cast<double>(l) - a.speed) / (b.speed - a.speed) + ta; };
    const long highest = level + static_cast<long>((b.speed - static_cast<double>(level)) / step) * step;
    if (haveStart) {
      rows.push_back({static_cast<int>(startLevel), static_cast<int>(level), crossing(level) - startTime});
    }
    haveStart = true;
    startLevel = highest;
    startTime = crossing(highest);
    level = highest + step;
  }
  return rows;
}

std::string PerfEngine::resultText(bool frenchUi) const {
  if (!hasResult || !hasResultLine(samplesTest)) return "-";
  const std::string seconds = kartivo::formatFixed((resultTime + 0.5) / 100.0, 1);
  if (samplesTest == PerfTest::ZeroTo100 || samplesTest == PerfTest::ZeroTo200) {
    return seconds + " sec., " + kartivo::formatFixed(resultDistance, 0) + " m";
  }
  return seconds + (frenchUi ? " sec., vmax=" : " sec., max spd=") + kartivo::formatFixed(resultMaxSpeed, 0) + " km/h";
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
                         double storedFigure) {
  armed = false;
  started = false;
  samplesTest = test;
  samples = std::move(stored);
  for (std::size_t i = 1; i < samples.size(); ++i)
    samples[i].timeOfDay = continueAfter(samples[i - 1].timeOfDay, samples[i].timeOfDay);
  placeOnGround(samples);
  hasResult = hasResultLine(test) && storedTime.has_value();
  if (hasResult) {
    resultTime = *storedTime;
    if (test == PerfTest::ZeroTo100 || test == PerfTest::ZeroTo200) {
      resultDistance = storedFigure;
    } else {
      resultMaxSpeed = storedFigure;
    }
  }
}
