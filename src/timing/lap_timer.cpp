#include "timing/lap_timer.h"

#include <cmath>
#include <cstdio>

#include "common/numtext.h"
#include "timing/lap_time.h"

namespace {
// Lap distance in metres per tenth of a second to km/h.
constexpr double MetresPerTenthToKmh = 36.0;
}  // namespace

void CLapTimer::reset() {
  pathX.clear();
  pathY.clear();
  pathSpeed.clear();
  pathTime.clear();
  pathPoints.clear();
  processedCount = -1;
  startLineDefined = false;
  stopped = true;
  waitingForStart = true;
  finishLineDefined = false;
  lapMaxSpeed = 0;
  lapDistance = 0;
  startLine = TrackLine();
  finishLine = TrackLine();
  nextLapNumber = 1;
  bestLapTenths = NoBestLap;
  lapTable.clear();
  unsavedResults = false;
  lastLapText = "-";
  bestLapText = "-";
  lapStartIndex = -1;
  lastLapColour = LapColour::None;
}

void CLapTimer::start() {
  waitingForStart = true;
  stopped = false;
}

bool CLapTimer::placeFinishLine() {
  TrackLine line;
  finishLineDefined = findFinishLine(pathPoints, line);
  if (!finishLineDefined) return false;
  finishLine = line;
  unsavedResults = true;
  return true;
}

void CLapTimer::toggleStop() { stopped = !stopped; }

LapStep CLapTimer::record(const TimingSample& sample, bool separateFinish) {
  LapStep step;

  // A sample that repeats the previous position is not recorded.
  std::string xText = sampleCoordinateText(sample.planar.X);
  std::string yText = sampleCoordinateText(sample.planar.Y);
  if (pathX.empty() || xText != pathX.back() || yText != pathY.back()) {
    pathPoints.push_back(
        {kartivo::textToDouble(xText.c_str(), xText.size()), kartivo::textToDouble(yText.c_str(), yText.size())});
    pathX.push_back(std::move(xText));
    pathY.push_back(std::move(yText));
    pathSpeed.push_back(sampleSpeedText(sample.speedKmh));
    pathTime.push_back(sample.timeOfDay);
    step.recorded = true;
  }

  // The start line, once the vehicle is more than 20 m from the first sample; tried again
  // at every sample until it is placed.
  if (!startLineDefined) {
    TrackLine line;
    if (findStartLine(pathPoints, line)) {
      startLine = line;
      startLineDefined = true;
      unsavedResults = true;
      if (!separateFinish) finishLine = startLine;
      step.startLinePlaced = true;
    }
  }

  const int n = static_cast<int>(pathPoints.size());
  if (n != processedCount && startLineDefined && (finishLineDefined || !separateFinish) && n > 1) {
    crossingTest(step);
  }

  // The sample at which a lap ends already counts for the next one.
  if (lapMaxSpeed <= sample.speedKmh) lapMaxSpeed = sample.speedKmh;
  return step;
}

// The newest segment against the line looked for.
bool CLapTimer::crossingTest(LapStep& step) {
  const int n = static_cast<int>(pathPoints.size());
  processedCount = n;
  step.tested = true;
  double fraction = 0, remainder = 0;
  const TrackLine& line = waitingForStart ? startLine : finishLine;
  if (!crossTimingLine(line, pathPoints[n - 1], pathPoints[n - 2], fraction, lapDistance, remainder)) return false;

  // The crossing instant, interpolated between the two fixes.
  const long older = pathTime[n - 2];
  const long span = dayDifference(pathTime[n - 1], older);
  long t = older + static_cast<long>(std::trunc(static_cast<double>(span) * fraction + 0.01));
  t %= static_cast<long>(DayHundredths);
  if (t < 0) t += DayHundredths;
  const ClockTime crossing = splitTimeOfDay(static_cast<std::uint32_t>(t));

  if (waitingForStart) {
    lapStartTime = crossing;
    lapDistance = remainder;
    waitingForStart = false;
    lapMaxSpeed = 0;
    lapStartIndex = n - 2;
    step.runStarted = true;
  } else {
    completeLap(crossing, remainder);
    step.lapCompleted = true;
  }
  return true;
}

void CLapTimer::completeLap(const ClockTime& crossing, double remainder) {
  lapEndTime = crossing;
  LapRow row;
  row.cells[0] = std::to_string(nextLapNumber);
  ++nextLapNumber;
  unsavedResults = true;

  const ClockTime& s = lapStartTime;
  const ClockTime& e = lapEndTime;
  long d = ((((static_cast<long>(e.hour) - s.hour) * 60 - s.minute + e.minute) * 60 - s.second + e.second) * 100 -
            s.hundredths + e.hundredths);
  if (d < -static_cast<long>(DayHundredths) / 2) d += DayHundredths;
  const long p = static_cast<long>(std::trunc(d * 0.1 + 0.5));

  row.cells[1] = kartivo::formatLapTime(p);
  lastLapText = row.cells[1];
  if (p < bestLapTenths) {
    bestLapTenths = static_cast<int>(p);
    bestLapText = row.cells[1];
    lastLapColour = LapColour::NewBest;
  } else {
    lastLapColour = LapColour::NotBest;
  }
  row.cells[3] = kartivo::formatFixed(lapMaxSpeed, 0);
  row.cells[4] = p == 0 ? "-" : kartivo::formatFixed((lapDistance / static_cast<double>(p)) * MetresPerTenthToKmh, 0);
  row.cells[5] = kartivo::formatFixed(lapDistance, 0);
  row.cells[6] = formatClockTime(lapStartTime);
  row.cells[7] = formatClockTime(lapEndTime);
  lapTable.insert(lapTable.begin(), std::move(row));

  lapStartTime = lapEndTime;
  lapDistance = remainder;
  lapMaxSpeed = 0;
  recomputeLapTable();

  if (!sameLine(startLine, finishLine)) {
    // A separate finish line: the next timed run begins at the next start-line crossing.
    lapStartIndex = -1;
    waitingForStart = true;
  } else {
    lapStartIndex = 0;
  }
  trimPath();
}

// The path keeps its newest fix only: the next lap is measured from there.
void CLapTimer::trimPath() {
  if (pathPoints.empty()) return;
  const long last = static_cast<long>(pathPoints.size() - 1);
  pathX.erase(pathX.begin(), pathX.begin() + last);
  pathY.erase(pathY.begin(), pathY.begin() + last);
  pathSpeed.erase(pathSpeed.begin(), pathSpeed.begin() + last);
  pathTime.erase(pathTime.begin(), pathTime.begin() + last);
  pathPoints.erase(pathPoints.begin(), pathPoints.begin() + last);
  processedCount = 1;
}

void CLapTimer::recomputeLapTable() {
  for (LapRow& row : lapTable) {
    const auto hundredths = kartivo::lapTimeHundredths(row.cells[1]);
    row.cells[2] = hundredths ? kartivo::formatLapTime(kartivo::hundredthsToTenths(*hundredths) - bestLapTenths) : "-";
  }
  bestLapText = bestLapTenths >= NoBestLapText ? "-" : kartivo::formatLapTime(bestLapTenths);
}

void CLapTimer::load(const ResultsFile& file) {
  if (file.hasLines) {
    startLine = file.lines.start;
    finishLine = file.lines.finish;
  }
  nextLapNumber = 1 + static_cast<int>(file.laps.size());
  lapTable = file.laps;
  // The best lap is compared in hundredths, then rounded to tenths.
  long best = NoBestLap;
  if (const auto stored = bestLapHundredths(file.laps); stored && *stored < best) best = *stored;
  bestLapTenths = static_cast<int>(kartivo::hundredthsToTenths(best));
  recomputeLapTable();
  startLineDefined = true;
  finishLineDefined = true;
}

std::string CLapTimer::runningLapText() const {
  if (lapStartIndex < 0 || pathTime.empty() || lapStartIndex >= static_cast<int>(pathTime.size())) return "-";
  const long elapsed = dayDifference(pathTime.back(), pathTime[static_cast<std::size_t>(lapStartIndex)]);
  const long s = elapsed / 100;
  char text[48];
  if (s >= 59) {
    std::snprintf(text, sizeof text, "%ld'%02ld", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld''", s);
  }
  return text;
}
