#include "viewer/lap_detection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/numtext.h"
#include "timing/lap_time.h"
#include "timing/lap_timer.h"

namespace {

// More than 100.00 s between two samples ends the lap in progress.
constexpr long GapHundredths = 10000;
// A replayed line matches its pair within this (metres, on each stored coordinate).
constexpr double PairTolerance = 1e-3;
constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

bool isGap(std::uint32_t earlier, std::uint32_t later) {
  const long d = dayDifference(later, earlier);
  return d > GapHundredths || d < 0;
}

bool near(const TrackLine& a, const TrackLine& b) {
  return std::fabs(a.xA - b.xA) <= PairTolerance && std::fabs(a.yA - b.yA) <= PairTolerance &&
         std::fabs(a.xB - b.xB) <= PairTolerance && std::fabs(a.yB - b.yB) <= PairTolerance;
}

// A sample as the timing screen recorded it: the log keeps its latitude, longitude and
// altitude to the six decimals the timer worked on.
TimingSample sampleAt(const RecordingSlot& slot, std::size_t i) {
  TimingSample s;
  s.latitude = slot.latitude[i];
  s.longitude = slot.longitude[i];
  s.altitude = slot.altitude[i];
  s.timeOfDay = slot.sampleTime[i];
  s.speedKmh = slot.seriesValue[GpsSpeedSeries][i];
  return s;
}

// Samples fed one by one to a lap timer, the laps it completes collected with their samples.
class RunReplay {
 public:
  RunReplay(const RecordingSlot& slot, bool separateFinish) : slot_(slot), separateFinish_(separateFinish) {
    timer.reset();
  }

  LapStep feed(std::size_t i) {
    const bool testing = timer.startLineDefined() && (timer.finishLineDefined() || !separateFinish_);
    if (testing && previous_ != None && isGap(slot_.sampleTime[previous_], slot_.sampleTime[i])) restartAfterGap();
    const LapStep step = timer.record(sampleAt(slot_, i), separateFinish_);
    // A crossing is on the segment that ends at this sample; the sample before it is the
    // one before in the log (a repeated position is not recorded, but lies there too).
    const auto before = static_cast<std::uint32_t>(i > 0 ? i - 1 : 0);
    if (step.runStarted) open = before;
    if (step.lapCompleted && open) {
      FoundLap lap;
      lap.firstSample = *open;
      lap.lastSample = static_cast<std::uint32_t>(i);
      // The viewer keeps its own table (its Delta is over both recordings): the timer's is
      // emptied, so a 24-hour log costs no more than its reading.
      lap.row = timer.takeNewestRow();
      lap.tenths = lap.row.lap.tenths();
      laps.push_back(std::move(lap));
      // One line: the next lap began at this crossing.
      if (timer.waitingForStart()) {
        open.reset();
      } else {
        open = before;
      }
    }
    if (step.recorded) previous_ = i;
    return step;
  }

  CLapTimer timer;
  std::vector<FoundLap> laps;
  std::optional<std::uint32_t> open;  // first sample of the lap in progress

 private:
  // The lap in progress is dropped and the segment across the gap is not tested: the path
  // starts again at the sample after the gap, waiting for the start line.
  void restartAfterGap() {
    timer.endLapInProgress(false);
    open.reset();
  }

  const RecordingSlot& slot_;
  bool separateFinish_;
  std::size_t previous_ = None;  // the newest sample the timer recorded
};

// The run as the timing screen ran it: Start, then every fix from the run's first one.
bool replayRun(const RecordedRun& run, RunReplay& r) {
  r.timer.start();
  for (std::size_t i = run.firstSample; i < run.endSample; ++i) {
    const LapStep step = r.feed(i);
    if (step.startLinePlaced != (i == run.linePlacedAt)) return false;
    if (step.startLinePlaced && !near(r.timer.startLine(), run.start)) return false;
    if (run.finishPlacedAfter && i == *run.finishPlacedAfter) {
      if (!r.timer.placeFinishLine() || !near(r.timer.finishLine(), *run.finish)) return false;
    }
  }
  return true;
}

void loadLines(CLapTimer& timer, const LapLines& lines) {
  ResultsFile file;
  file.hasLines = true;
  file.lines.start = lines.start;
  file.lines.finish = lines.finish.isUndefined() ? lines.start : lines.finish;
  file.lines.definition = lines.definition;
  timer.load(file);
  timer.start();
}

// The run on its pairs' planar lines, tested from where the timing screen began testing.
void timeOnPairLines(const RecordedRun& run, RunReplay& r) {
  loadLines(r.timer, LapLines{run.start, run.finish.value_or(run.start), std::nullopt, {}});
  std::size_t from = run.finishPlacedAfter ? *run.finishPlacedAfter : run.linePlacedAt;
  if (from == None) {
    from = 0;
  } else if (!run.finishPlacedAfter && from > 0) {
    --from;  // the first segment tested ends at the fix before the pair
  }
  for (std::size_t i = std::max(from, run.firstSample); i < run.endSample; ++i) r.feed(i);
}

void append(LapDetection& out, RunReplay& r) {
  for (FoundLap& lap : r.laps) out.laps.push_back(std::move(lap));
}

}  // namespace

std::vector<RecordedRun> recordedRuns(const RecordingSlot& slot) {
  struct Pair {
    LineKind kind;
    std::size_t samplesBefore;
    TrackLine line;
  };
  std::vector<Pair> pairs;
  const auto& marks = slot.lineMarks;
  for (std::size_t i = 0; i + 1 < marks.size();) {
    const LineMark& a = marks[i];
    const LineMark& b = marks[i + 1];
    if (a.kind == b.kind && a.samplesBefore == b.samplesBefore) {
      pairs.push_back({a.kind, a.samplesBefore, TrackLine{a.x, b.x, a.y, b.y}});
      i += 2;
    } else {
      ++i;
    }
  }

  std::vector<RecordedRun> runs;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (pairs[k].kind != LineKind::Start) continue;
    RecordedRun run;
    run.start = pairs[k].line;
    const std::size_t before = pairs[k].samplesBefore;
    run.linePlacedAt = before > 0 ? before - 1 : None;
    // The first fix of the run lies after the previous pair, at the centre of this one.
    const std::size_t low = k > 0 ? pairs[k - 1].samplesBefore : 0;
    run.located = low < before;
    run.firstSample = before;
    if (run.located) {
      const double cx = (run.start.xA + run.start.xB) / 2, cy = (run.start.yA + run.start.yB) / 2;
      double best = std::numeric_limits<double>::infinity();
      for (std::size_t i = low; i < before; ++i) {
        const double dx = slot.x[i] - cx, dy = slot.y[i] - cy;
        const double d = dx * dx + dy * dy;
        if (d <= best) {
          best = d;
          run.firstSample = i;
        }
      }
    }
    if (k + 1 < pairs.size() && pairs[k + 1].kind == LineKind::Finish) {
      run.finish = pairs[k + 1].line;
      const std::size_t finishBefore = pairs[k + 1].samplesBefore;
      run.finishPlacedAfter = finishBefore > 0 ? finishBefore - 1 : None;
    }
    runs.push_back(run);
  }
  for (std::size_t k = 0; k < runs.size(); ++k)
    runs[k].endSample = k + 1 < runs.size() ? runs[k + 1].firstSample : slot.sampleCount();
  return runs;
}

LapDetection findLaps(const RecordingSlot& slot, const LapLines& shared, bool sharedOnly) {
  LapDetection out;
  if (!sharedOnly) out.runs = recordedRuns(slot);
  if (out.runs.empty()) {
    if (shared.start.isUndefined()) return out;
    RunReplay r(slot, false);
    r.timer.setSplits(shared.splits);
    loadLines(r.timer, shared);
    for (std::size_t i = 0; i < slot.sampleCount(); ++i) r.feed(i);
    append(out, r);
    out.unfinishedFirst = r.open;
    return out;
  }
  for (RecordedRun& run : out.runs) {
    const bool separate = run.finish.has_value();
    std::optional<RunReplay> r;
    r.emplace(slot, separate);
    r->timer.setSplits(shared.splits);
    run.replayed = run.located && run.linePlacedAt != None && replayRun(run, *r);
    if (!run.replayed) {
      r.emplace(slot, separate);
      r->timer.setSplits(shared.splits);
      timeOnPairLines(run, *r);
    }
    append(out, *r);
    if (&run == &out.runs.back()) out.unfinishedFirst = r->open;
  }
  return out;
}

void storeLaps(RecordingSlot& slot, const LapDetection& detection) {
  slot.clearLaps();
  for (const FoundLap& lap : detection.laps) {
    slot.lapFirstSample.push_back(lap.firstSample);
    slot.lapLastSample.push_back(lap.lastSample);
    slot.lapTimeText.push_back(lap.row.cells[1]);
    const double distance = kartivo::textToDouble(lap.row.cells[5].c_str());
    slot.lapDistance.push_back(distance > 0 && distance < 4e9 ? static_cast<std::uint32_t>(distance) : 0);
    for (int series = 0; series < SeriesCount; ++series) {
      const std::vector<double>& values = slot.seriesValue[static_cast<std::size_t>(series)];
      // Samples beyond a shorter column count as its last value.
      double maximum = 0;
      const std::size_t first = std::size_t{lap.firstSample} + 1, last = lap.lastSample;
      if (!values.empty() && first < last) {
        const std::size_t end = std::min(last, values.size());
        for (std::size_t s = first; s < end; ++s) maximum = values[s] >= maximum ? values[s] : maximum;
        if (last > values.size() && values.back() >= maximum) maximum = values.back();
      }
      const double rounded = std::trunc(maximum + 0.5);
      slot.lapMaximum[static_cast<std::size_t>(series)].push_back(
          rounded < 4294967295.0 ? static_cast<std::uint32_t>(rounded) : 4294967295u);
    }
  }
  if (detection.unfinishedFirst) slot.lapFirstSample.push_back(*detection.unfinishedFirst);
}
