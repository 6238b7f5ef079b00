#include "timing/lap_timer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/numtext.h"
#include "timing/lap_time.h"

namespace {
long hundredthsOfDay(const ClockTime& t) {
  return static_cast<long>(t.hour) * 360000 + t.minute * 6000L + t.second * 100L + t.hundredths;
}
long hundredthsBetween(const ClockTime& later, const ClockTime& earlier) {
  return dayDifference(hundredthsOfDay(later), hundredthsOfDay(earlier));
}

// The sense in which a move from `from` to `to` goes through a line: +1 or -1 by the side it
// heads for, 0 along the line or for a move of nothing.
int senseThrough(const TrackLine& line, PlanarPoint from, PlanarPoint to) {
  const double c = (line.xB - line.xA) * (to.Y - from.Y) - (line.yB - line.yA) * (to.X - from.X);
  if (!std::isfinite(c)) return 0;
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}
}  // namespace

void CLapTimer::clearPath() {
  pathTime_.clear();
  pathPoints_.clear();
  pathQuality_.clear();
  processedCount_ = -1;
}

void CLapTimer::reset() {
  clearPath();
  startLineDefined_ = false;
  stopped_ = true;
  waitingForStart_ = true;
  finishLineDefined_ = false;
  lapMaxSpeed_ = 0;
  lapDistance_ = 0;
  startLine_ = TrackLine();
  finishLine_ = TrackLine();
  startGround_ = TrackLine();
  finishGround_ = TrackLine();
  lineDefinition_.reset();
  plane_ = LocalPlane();
  storedLinesPending_ = false;
  nextLapNumber_ = 1;
  bestLapTenths_ = NoBestLap;
  lapTable_.clear();
  lapMetres_.clear();
  unsavedResults_ = false;
  lastLapText_ = "-";
  bestLapText_ = "-";
  lapStartIndex_ = -1;
  lastLapColour_ = LapColour::None;
  startSense_ = finishSense_ = 0;
}

void CLapTimer::start() {
  waitingForStart_ = true;
  stopped_ = false;
}

bool CLapTimer::placeFinishLine() {
  TrackLine line;
  finishLineDefined_ = findFinishLine(pathPoints_, line);
  if (!finishLineDefined_) return false;
  finishGround_ = line;
  // The line goes through the newest sample, across the way it came.
  finishSense_ = 0;
  for (std::size_t i = pathPoints_.size() - 1; i-- > 0 && finishSense_ == 0;)
    finishSense_ = senseThrough(line, pathPoints_[i], pathPoints_.back());
  const GeodeticLine finish = onEarth(line, newestAltitude_);
  finishLine_ = planarLine(finish);
  if (lineDefinition_) lineDefinition_->finish = finish;
  unsavedResults_ = true;
  return true;
}

// A line of the local plane as latitude and longitude, at the altitude of the sample it was
// placed through.
GeodeticLine CLapTimer::onEarth(const TrackLine& ground, double altitude) const {
  GeodeticLine g;
  plane_.toGeodetic({ground.xA, ground.yA}, g.latitudeA, g.longitudeA);
  plane_.toGeodetic({ground.xB, ground.yB}, g.latitudeB, g.longitudeB);
  g.altitude = altitude;
  return g;
}

// The plane's origin at the centre of the start line, and both lines in it.
void CLapTimer::placeLinesOnGround(const TrackDefinition& d) {
  plane_ = LocalPlane::at((d.start.latitudeA + d.start.latitudeB) / 2, (d.start.longitudeA + d.start.longitudeB) / 2);
  const auto ground = [this](const GeodeticLine& g) {
    const PlanarPoint a = plane_.toLocal(g.latitudeA, g.longitudeA);
    const PlanarPoint b = plane_.toLocal(g.latitudeB, g.longitudeB);
    return TrackLine{a.X, b.X, a.Y, b.Y};
  };
  startGround_ = ground(d.start);
  finishGround_ = d.finish ? ground(*d.finish) : startGround_;
  splitGround_.clear();
  lineDefinition_ = d;
  // Lines from a file: their driving direction is that of their first crossing.
  startSense_ = finishSense_ = 0;
}

// Lines loaded as planar values alone were computed at the altitude of their fixes, which
// the file does not keep: the first sample gives the altitude and the hemisphere.
void CLapTimer::resolveStoredLines(const TimingSample& sample) {
  storedLinesPending_ = false;
  const bool north = sample.latitude >= 0;
  const auto geodetic = [&](const TrackLine& l, GeodeticLine& g) {
    g.altitude = sample.altitude;
    return planarToGeodetic(l.xA, l.yA, sample.altitude, north, g.latitudeA, g.longitudeA) &&
           planarToGeodetic(l.xB, l.yB, sample.altitude, north, g.latitudeB, g.longitudeB);
  };
  TrackDefinition d;
  if (!geodetic(startLine_, d.start)) return;
  if (!sameLine(startLine_, finishLine_)) {
    GeodeticLine finish;
    if (!geodetic(finishLine_, finish)) return;
    d.finish = finish;
  }
  placeLinesOnGround(d);
}

void CLapTimer::toggleStop() { stopped_ = !stopped_; }

LapStep CLapTimer::record(const TimingSample& sample, bool separateFinish) {
  LapStep step;

  if (storedLinesPending_) resolveStoredLines(sample);
  if (!plane_.isSet()) plane_ = LocalPlane::at(sample.latitude, sample.longitude);

  // A sample that repeats the previous position (its six-decimal texts) is not recorded.
  const PlanarPoint ground = plane_.toLocal(sample.latitude, sample.longitude);
  // A receiver glitch: a fix far from the one before it is not recorded.
  constexpr double JumpMetres = 500;
  if (!pathPoints_.empty()) {
    const double dx = ground.X - pathPoints_.back().X, dy = ground.Y - pathPoints_.back().Y;
    // hypot only near the limit, where the sum of squares may round across it
    if (dx * dx + dy * dy > 0.99 * JumpMetres * JumpMetres && std::hypot(dx, dy) > JumpMetres) {
      step.jumped = true;
      return step;
    }
  }
  SampleCoordinate x = sampleCoordinate(ground.X);
  SampleCoordinate y = sampleCoordinate(ground.Y);
  if (pathPoints_.empty() || x != newestX_ || y != newestY_) {
    if (pathPoints_.empty()) pathStartAltitude_ = sample.altitude;
    newestAltitude_ = sample.altitude;
    pathPoints_.push_back({x.value(), y.value()});
    newestX_ = std::move(x);
    newestY_ = std::move(y);
    pathTime_.push_back(sample.timeOfDay);
    pathQuality_.push_back({sample.speedKmh, sample.courseDegrees, sample.hdop});
    step.recorded = true;
    if (startLineDefined_ && pathTime_.size() > 1 && dayDifference(sample.timeOfDay, pathTime_[pathTime_.size() - 2]) < 0) {
      step.clockWentBack = true;
      endLapInProgress(true);
    }
  }

  // The start line, once the vehicle is more than 20 m from the first sample; tried again
  // at every sample until it is placed.
  if (!startLineDefined_) {
    TrackLine line;
    if (findStartLine(pathPoints_, line)) {
      startGround_ = line;
      // The line goes through the first sample, across the way the vehicle left it.
      startSense_ = senseThrough(line, pathPoints_.front(), pathPoints_.back());
      TrackDefinition d;
      d.start = onEarth(line, pathStartAltitude_);
      lineDefinition_ = d;
      startLine_ = planarLine(d.start);
      startLineDefined_ = true;
      unsavedResults_ = true;
      if (!separateFinish) {
        finishLine_ = startLine_;
        finishGround_ = startGround_;
        finishSense_ = startSense_;
      }
      step.startLinePlaced = true;
    }
  }

  const int n = static_cast<int>(pathPoints_.size());
  if (n != processedCount_ && startLineDefined_ && (finishLineDefined_ || !separateFinish) && n > 1) {
    crossingTest(step);
  }

  // The running lap's trace: every sample recorded after its start crossing (the samples
  // of a crossing are added by the crossing itself).
  if (step.recorded && !step.runStarted && !step.lapCompleted && !waitingForStart_ && runningTrace_.size() > 0) {
    if (const auto t = runningSeconds()) runningTrace_.append(pathPoints_.back(), *t);
  }

  // The sample at which a lap ends already counts for the next one. Only recorded samples
  // count: the log holds those, so a lap read back from it has the same maximum.
  if (step.recorded && lapMaxSpeed_ <= sample.speedKmh) lapMaxSpeed_ = sample.speedKmh;
  return step;
}

// The newest segment against the line looked for.
bool CLapTimer::crossingTest(LapStep& step) {
  const int n = static_cast<int>(pathPoints_.size());
  processedCount_ = n;
  step.tested = true;
  if (!waitingForStart_) crossSplit(step, n);  // the segment may also end the lap
  double fraction = 0, remainder = 0;
  const TrackLine& line = waitingForStart_ ? startGround_ : finishGround_;
  if (!crossTimingLine(line, pathPoints_[n - 1], pathPoints_[n - 2], fraction, lapDistance_, remainder)) return false;

  // A crossing against the line's driving direction (a position that jumps back across it)
  // neither starts nor ends a lap; the first crossing of a line loaded without one gives it.
  int& sense = waitingForStart_ || sameLine(startGround_, finishGround_) ? startSense_ : finishSense_;
  const int through = senseThrough(line, pathPoints_[n - 2], pathPoints_[n - 1]);
  if (sense == 0) sense = through;
  if (through != sense) {
    lapDistance_ += remainder;  // the whole segment is part of the lap
    return false;
  }

  const ClockTime crossing = crossingInstant(n, fraction);
  const PlanarPoint at = crossingPoint(n, fraction);
  const auto afterCrossing = [&] {
    runningTrace_.clear();
    runningTrace_.append(at, 0);
    const double newer = static_cast<double>(dayDifference(pathTime_[static_cast<std::size_t>(n - 1)], hundredthsOfDay(crossing))) / 100;
    if (newer > 0) runningTrace_.append(pathPoints_[static_cast<std::size_t>(n - 1)], newer);
  };

  const double variance = crossingVariance(n, fraction);
  if (waitingForStart_) {
    afterCrossing();
    lapStartVariance_ = variance;
    startSectors(crossing);
    lapStartTime_ = crossing;
    lapDistance_ = remainder;
    waitingForStart_ = false;
    lapMaxSpeed_ = 0;
    lapStartIndex_ = n - 2;
    step.runStarted = true;
  } else {
    lastLapTrace_ = runningTrace_;
    lastLapTrace_.append(at, static_cast<double>(hundredthsBetween(crossing, lapStartTime_)) / 100);
    completeLap(crossing, remainder, variance);
    step.lapCompleted = true;
    if (waitingForStart_) {
      runningTrace_.clear();  // a separate finish line: the next lap starts at the start line
    } else {
      afterCrossing();
    }
  }
  return true;
}

PlanarPoint CLapTimer::crossingPoint(int n, double fraction) const {
  const PlanarPoint& older = pathPoints_[static_cast<std::size_t>(n - 2)];
  const PlanarPoint& newer = pathPoints_[static_cast<std::size_t>(n - 1)];
  return {older.X + (newer.X - older.X) * fraction, older.Y + (newer.Y - older.Y) * fraction};
}

std::optional<double> CLapTimer::runningSeconds() const {
  if (waitingForStart_ || pathTime_.empty()) return std::nullopt;
  return static_cast<double>(dayDifference(pathTime_.back(), hundredthsOfDay(lapStartTime_))) / 100;
}

// The crossing instant, interpolated between the two newest fixes.
ClockTime CLapTimer::crossingInstant(int n, double fraction) const {
  const long older = pathTime_[static_cast<std::size_t>(n - 2)];
  const long span = dayDifference(pathTime_[static_cast<std::size_t>(n - 1)], older);
  long t = older + static_cast<long>(std::trunc(static_cast<double>(span) * fraction + 0.01));
  t %= static_cast<long>(DayHundredths);
  if (t < 0) t += DayHundredths;
  return splitTimeOfDay(static_cast<std::uint32_t>(t));
}

// The variance of a crossing on the newest segment, from its two fixes.
double CLapTimer::crossingVariance(int n, double fraction) const {
  const auto older = static_cast<std::size_t>(n - 2), newer = static_cast<std::size_t>(n - 1);
  const double dt = static_cast<double>(dayDifference(pathTime_[newer], pathTime_[older])) / 100;
  return ::crossingVariance(pathQuality_[older], pathQuality_[newer], dt, fraction);
}

// --- Splits

void CLapTimer::setSplits(const std::vector<GeodeticLine>& splits) {
  splits_.assign(splits.begin(), splits.begin() + std::min<std::size_t>(splits.size(), MaxSplits));
  splitGround_.clear();
  splitSense_.assign(splits_.size(), 0);
  sectors_.clear();
  nextSplit_ = 0;
}


void CLapTimer::startSectors(const ClockTime& at) {
  sectors_.assign(splits_.empty() ? 0 : splits_.size() + 1, std::nullopt);
  nextSplit_ = 0;
  sectorStart_ = at;
}

std::vector<std::optional<long>> CLapTimer::closeSectors(const ClockTime& finish) {
  std::vector<std::optional<long>> lapSectors = sectors_;
  if (!lapSectors.empty() && nextSplit_ == static_cast<int>(splits_.size()))
    lapSectors.back() = hundredthsBetween(finish, sectorStart_);
  startSectors(finish);
  return lapSectors;
}

// The newest segment against the split armed in the lap in progress.
void CLapTimer::crossSplit(LapStep& step, int n) {
  if (nextSplit_ >= static_cast<int>(splits_.size()) || sectors_.empty() || !plane_.isSet()) return;
  if (splitGround_.size() != splits_.size()) {
    splitGround_.clear();
    for (const GeodeticLine& g : splits_) {
      const PlanarPoint a = plane_.toLocal(g.latitudeA, g.longitudeA);
      const PlanarPoint b = plane_.toLocal(g.latitudeB, g.longitudeB);
      splitGround_.push_back(TrackLine{a.X, b.X, a.Y, b.Y});
    }
  }
  const std::size_t k = static_cast<std::size_t>(nextSplit_);
  double fraction = 0, remainder = 0, before = 0;
  if (!crossTimingLine(splitGround_[k], pathPoints_[static_cast<std::size_t>(n - 1)],
                       pathPoints_[static_cast<std::size_t>(n - 2)], fraction, before, remainder))
    return;
  const int through = senseThrough(splitGround_[k], pathPoints_[static_cast<std::size_t>(n - 2)],
                                   pathPoints_[static_cast<std::size_t>(n - 1)]);
  if (splitSense_[k] == 0) splitSense_[k] = through;
  if (through != splitSense_[k]) return;
  const ClockTime crossing = crossingInstant(n, fraction);
  sectors_[k] = hundredthsBetween(crossing, sectorStart_);
  sectorStart_ = crossing;
  ++nextSplit_;
  step.splitCrossed = nextSplit_;
}

std::vector<std::optional<long>> CLapTimer::bestSectors() const {
  std::vector<std::optional<long>> best(splits_.empty() ? 0 : splits_.size() + 1);
  for (const LapRow& row : lapTable_) {
    if (row.lap.suspect || row.lap.sectors.size() != best.size() ||
        std::any_of(row.lap.sectors.begin(), row.lap.sectors.end(), [](const auto& t) { return !t; }))
      continue;  // only laps with all their sectors
    for (std::size_t i = 0; i < best.size(); ++i)
      if (row.lap.sectors[i] && (!best[i] || *row.lap.sectors[i] < *best[i])) best[i] = row.lap.sectors[i];
  }
  return best;
}

std::optional<long> CLapTimer::idealLapHundredths() const {
  const auto best = bestSectors();
  if (best.empty()) return std::nullopt;
  long sum = 0;
  for (const auto& b : best) {
    if (!b) return std::nullopt;
    sum += *b;
  }
  return sum;
}

std::optional<double> CLapTimer::shortestSplitSpacing() const {
  // Each sector's length on the ground, as its share of a complete lap's time and distance.
  std::optional<double> shortest;
  for (const LapRow& row : lapTable_) {
    const LapResult& lap = row.lap;
    if (lap.suspect || lap.hundredths <= 0 || lap.sectors.empty()) continue;
    for (const auto& sector : lap.sectors) {
      if (!sector) continue;
      const double metres = lap.metres * static_cast<double>(*sector) / static_cast<double>(lap.hundredths);
      if (!shortest || metres < *shortest) shortest = metres;
    }
  }
  return shortest;
}

void CLapTimer::completeLap(const ClockTime& crossing, double remainder, double endVariance) {
  lapEndTime_ = crossing;
  LapResult lap;
  lap.number = nextLapNumber_++;
  unsavedResults_ = true;

  lap.hundredths = hundredthsBetween(lapEndTime_, lapStartTime_);
  lap.maxKmh = lapMaxSpeed_;
  lap.metres = lapDistance_;
  lap.start = lapStartTime_;
  lap.finish = lapEndTime_;
  lap.sectors = closeSectors(crossing);
  lap.boundHundredths = lapBoundHundredths(lapStartVariance_, endVariance);
  lapStartVariance_ = endVariance;  // the next lap starts at this crossing

  const int previousBest = bestLapTenths_;
  lapTable_.insert(lapTable_.begin(), lapRowOf(lap));
  lapMetres_.add(lap.metres);
  updateLapTable(false);
  const LapRow& row = lapTable_.front();
  lastLapText_ = row.cells[1];
  lastLapColour_ = !row.lap.suspect && row.lap.tenths() < previousBest ? LapColour::NewBest : LapColour::NotBest;

  lapStartTime_ = lapEndTime_;
  lapDistance_ = remainder;
  lapMaxSpeed_ = 0;

  if (!sameLine(startLine_, finishLine_)) {
    // A separate finish line: the next timed run begins at the next start-line crossing.
    lapStartIndex_ = -1;
    waitingForStart_ = true;
  } else {
    lapStartIndex_ = 0;
  }
  trimPath();
}

// A receiver reset, two sessions in one stream, a gap in a recording: no time measured
// across it is a lap time.
void CLapTimer::endLapInProgress(bool keepNewest) {
  if (keepNewest) {
    trimPath();
  } else {
    clearPath();
  }
  waitingForStart_ = true;
  lapStartIndex_ = -1;
  lapDistance_ = 0;
  lapMaxSpeed_ = 0;
  sectors_.clear();
  nextSplit_ = 0;
  runningTrace_.clear();
}

// The path keeps its newest fix only: the next lap is measured from there.
void CLapTimer::trimPath() {
  if (pathPoints_.empty()) return;
  const long last = static_cast<long>(pathPoints_.size() - 1);
  pathTime_.erase(pathTime_.begin(), pathTime_.begin() + last);
  pathPoints_.erase(pathPoints_.begin(), pathPoints_.begin() + last);
  pathQuality_.erase(pathQuality_.begin(), pathQuality_.begin() + last);
  processedCount_ = 1;
}

void CLapTimer::recomputeLapTable() {
  lapMetres_.clear();
  for (const LapRow& row : lapTable_) lapMetres_.add(row.lap.metres);
  updateLapTable(true);
}

// Flags and the best lap from every row; the Delta cells are written again only when the
// best lap or a flag changed, else the newest row alone gets its Delta (a 24-hour race has
// thousands of rows).
void CLapTimer::updateLapTable(bool allDeltas) {
  const bool flagsChanged = flagSuspectLaps(lapTable_, lapMetres_.median());
  const std::optional<long> best = bestLapHundredths(lapTable_);
  const int bestTenths = best ? static_cast<int>(kartivo::hundredthsToTenths(*best)) : NoBestLap;
  if (allDeltas || flagsChanged || bestTenths != bestLapTenths_) {
    bestLapTenths_ = bestTenths;
    setDeltaCells(lapTable_, bestLapTenths_);
  } else if (!lapTable_.empty()) {
      lapTable_.front().cells[2] = deltaCell(lapTable_.front().lap, bestLapTenths_);
  }
  bestLapText_ = bestLapTenths_ >= NoBestLapText ? "-" : kartivo::formatLapTime(bestLapTenths_);
}

void CLapTimer::load(const ResultsFile& file) {
  if (file.hasLines) {
    startLine_ = file.lines.start;
    finishLine_ = file.lines.finish;
    if (file.lines.definition) {
      placeLinesOnGround(*file.lines.definition);
    } else if (!startLine_.isUndefined()) {
      storedLinesPending_ = true;
    }
  }
  nextLapNumber_ = 1 + static_cast<int>(file.laps.size());
  lapTable_ = file.laps;
  recomputeLapTable();
  startLineDefined_ = true;
  finishLineDefined_ = true;
}

std::string CLapTimer::runningLapText() const {
  if (lapStartIndex_ < 0 || pathTime_.empty() || lapStartIndex_ >= static_cast<int>(pathTime_.size())) return "-";
  const long elapsed = dayDifference(pathTime_.back(), pathTime_[static_cast<std::size_t>(lapStartIndex_)]);
  const long s = elapsed / 100;
  char text[48];
  if (s >= 59) {
    std::snprintf(text, sizeof text, "%ld'%02ld", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld''", s);
  }
  return text;
}

LapRow CLapTimer::takeNewestRow() {
  LapRow row = std::move(lapTable_.front());
  lapTable_.clear();
  return row;
}
