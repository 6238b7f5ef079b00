#pragma once
// The lap rules of a timing run: which samples are recorded, when the start line (and a
// separate finish line) is placed, when the timed run starts, when a lap ends, and each
// lap's time, distance and speeds as a row of the lap table. No parser, no screen, no file:
// the timing screen, kartivo-laps and the viewer feed it samples and read its state.
//
// Times are the GPS time of day (UTC hundredths), never the device clock. A lap of 0 tenths
// (two crossings within one tenth) shows "-" as its average speed. A crossing against a
// line's driving direction (known from its placement or its first crossing: a position
// that jumps back across it) neither starts nor ends a lap.
//
// Lines, crossings and distances are worked in a local east-north plane on the ground
// (LocalPlane), from latitude and longitude alone, so they are true at any latitude and
// whatever the GPS altitude says. Its origin is the centre of the start line when lines
// are loaded, otherwise the first sample recorded. The files keep the stored planar X and Y
// (geodeticToPlanar) of the lines and the latitude, longitude and altitude they come from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "gps/timing_sample.h"
#include "timing/lap_bound.h"
#include "timing/lap_matcher.h"
#include "timing/lap_row.h"
#include "timing/results_file.h"

enum class LapColour { None, NewBest, NotBest };  // white, green, red

// What one recorded sample did.
struct LapStep {
  bool recorded = false;         // added to the path (its position text changed)
  bool startLinePlaced = false;  // the start line was placed at this sample
  bool tested = false;           // the newest segment was tested against the line
  bool runStarted = false;       // it crossed the start line: the timed run began
  bool lapCompleted = false;     // it crossed the finish line: a row at the top of the table
  bool clockWentBack = false;    // its time is before the previous one's: the lap in progress
                                 // was dropped, the next crossing starts a new one
  int splitCrossed = 0;          // 1 to 9: it crossed that split line, ending that sector
  bool jumped = false;           // more than 500 m from the previous sample: not recorded
};

class CLapTimer {
 public:
  static constexpr int NoBestLap = 2000000000;
  // Best lap texts show "-" from this many tenths on.
  static constexpr int NoBestLapText = 300001;

  // Back to the state of a new run: nothing recorded, no line, no lap.
  void reset();
  // Start: recording begins; the first sample recorded is where the start line will go.
  void start();
  // Finish: the finish line through the newest sample; false when it cannot be placed yet.
  bool placeFinishLine();
  void toggleStop();

  // One usable sample while recording. `separateFinish`: after the start line is placed,
  // wait for placeFinishLine instead of using the start line as the finish line.
  LapStep record(const TimingSample& sample, bool separateFinish);

  // Ends the lap in progress without a row (a gap in a recording, a clock that went back):
  // the path starts again from its newest sample, or from nothing when not `keepNewest`,
  // and timing waits for the start line.
  void endLapInProgress(bool keepNewest);

  // Flags, Delta cells and the best lap text after the table changed.
  void recomputeLapTable();

  // Split lines in driving order, at most MaxSplits (more are ignored), where they lie on the
  // Earth; kept across reset. Each is crossed, interpolated and timed as the start line, and
  // only the next one in order is armed: a missed split leaves its sector, and the later
  // ones of that lap, empty.
  void setSplits(const std::vector<GeodeticLine>& splits);
  const std::vector<GeodeticLine>& splits() const { return splits_; }
  // The sectors of the lap in progress (splits + 1; empty without splits).
  const std::vector<std::optional<long>>& runningSectors() const { return sectors_; }
  // The lap in progress as a path from its start crossing (interpolated point, 0 s) through
  // every sample recorded since, in seconds; and the last lap completed, up to its finish
  // crossing: what the live delta matches against.
  const kartivo::ReferenceLap& runningTrace() const { return runningTrace_; }
  const kartivo::ReferenceLap& lastLapTrace() const { return lastLapTrace_; }
  // Seconds since the running lap's start crossing at the newest sample; none when no lap runs.
  std::optional<double> runningSeconds() const;

  // Best time of each sector over the laps that are not suspect (none: no such lap timed it).
  std::vector<std::optional<long>> bestSectors() const;
  // The sum of the best sectors, when every sector has a best; none without splits.
  std::optional<long> idealLapHundredths() const;
  // The length of the shortest sector, in metres, as its share of a complete lap's time and
  // distance; none before a lap with sectors. Sectors much shorter than 100 m make the ideal
  // lap flatter than any real lap.
  std::optional<double> shortestSplitSpacing() const;

  // A results file's lines and laps, as Load takes them (after a reset): the table in file
  // order, the best lap, both lines placed. Recording stays as it was.
  void load(const ResultsFile& file);

  // "-" when no lap runs, else whole seconds, "%ld''" below 59 s and "%ld'%02ld" from 59 s on.
  std::string runningLapText() const;

  // Recording goes on, as after Go (a results file loaded into a stopped run).
  void resume() { stopped_ = false; }
  // The results file now holds the table and the lines.
  void markSaved() { unsavedResults_ = false; }
  // The newest row of the table, the table emptied: a caller that keeps its own table
  // (the viewer, over both recordings) takes each row as its lap completes.
  LapRow takeNewestRow();

  // The path since the last lap end (or since Start), in the local plane: the values of the
  // six-decimal texts recorded that the geometry works on, the fixes' times.
  const std::vector<std::uint32_t>& pathTime() const { return pathTime_; }
  const std::vector<PlanarPoint>& pathPoints() const { return pathPoints_; }

  bool stopped() const { return stopped_; }
  bool waitingForStart() const { return waitingForStart_; }
  bool startLineDefined() const { return startLineDefined_; }
  bool finishLineDefined() const { return finishLineDefined_; }
  // A line placed or a lap completed since the last save or reset.
  bool unsavedResults() const { return unsavedResults_; }
  double lapMaxSpeed() const { return lapMaxSpeed_; }
  double lapDistance() const { return lapDistance_; }
  // The lines as the files store them (planar X and Y), and the start line in the local plane.
  const TrackLine& startLine() const { return startLine_; }
  const TrackLine& finishLine() const { return finishLine_; }
  const TrackLine& startGround() const { return startGround_; }
  // Where the lines are on the Earth; saved with them. None while no line is placed, and
  // for lines loaded from a file that holds only their planar values until the first
  // sample tells the altitude and hemisphere they were computed at.
  const std::optional<TrackDefinition>& lineDefinition() const { return lineDefinition_; }
  const LocalPlane& plane() const { return plane_; }
  int nextLapNumber() const { return nextLapNumber_; }
  int bestLapTenths() const { return bestLapTenths_; }
  int lapStartIndex() const { return lapStartIndex_; }  // path index the running lap counts from; -1: none
  const std::string& lastLapText() const { return lastLapText_; }
  const std::string& bestLapText() const { return bestLapText_; }
  LapColour lastLapColour() const { return lastLapColour_; }
  const ClockTime& lapStartTime() const { return lapStartTime_; }
  const std::vector<LapRow>& lapTable() const { return lapTable_; }  // newest first

 private:
  // Tests set up states that no sample sequence reaches quickly.
  friend struct LapTimerProbe;

  // The path: times, the positions as their texts read back; the newest one's texts.
  std::vector<std::uint32_t> pathTime_;
  std::vector<PlanarPoint> pathPoints_;
  SampleCoordinate newestX_, newestY_;

  bool stopped_ = true;
  bool waitingForStart_ = true;
  bool startLineDefined_ = false;
  bool finishLineDefined_ = false;
  bool unsavedResults_ = false;
  double lapMaxSpeed_ = 0;
  double lapDistance_ = 0;
  TrackLine startLine_, finishLine_;      // as the files store them (planar X and Y)
  TrackLine startGround_, finishGround_;  // the same lines in the local plane
  std::optional<TrackDefinition> lineDefinition_;
  LocalPlane plane_;
  int nextLapNumber_ = 1;
  int processedCount_ = -1;  // path length at the last crossing test
  int bestLapTenths_ = NoBestLap;
  int lapStartIndex_ = -1;
  std::string lastLapText_ = "-";
  std::string bestLapText_ = "-";
  LapColour lastLapColour_ = LapColour::None;
  ClockTime lapStartTime_, lapEndTime_;
  std::vector<LapRow> lapTable_;

  bool crossingTest(LapStep& step);
  void placeLinesOnGround(const TrackDefinition& definition);
  void resolveStoredLines(const TimingSample& sample);
  GeodeticLine onEarth(const TrackLine& ground, double altitude) const;
  void completeLap(const ClockTime& crossing, double remainder, double endVariance);
  void updateLapTable(bool allDeltas);
  void crossSplit(LapStep& step, int n);
  ClockTime crossingInstant(int n, double fraction) const;
  void startSectors(const ClockTime& at);
  std::vector<std::optional<long>> closeSectors(const ClockTime& finish);
  void trimPath();
  void clearPath();

  // The driving direction of each line (senseThrough of a crossing forward); 0 until known
  // from the line's placement or its first crossing.
  int startSense_ = 0, finishSense_ = 0;
  bool storedLinesPending_ = false;  // loaded planar lines not yet placed on the ground
  double pathStartAltitude_ = 0;     // altitude of path[0]
  double newestAltitude_ = 0;        // altitude of the newest sample recorded
  // Beside the path, what the bound of a lap time needs of each fix, and the variance of
  // the running lap's start crossing.
  std::vector<FixQuality> pathQuality_;
  double lapStartVariance_ = 0;
  double crossingVariance(int n, double fraction) const;

  kartivo::ReferenceLap runningTrace_, lastLapTrace_;
  RunningMedian lapMetres_;  // of the table's laps
  PlanarPoint crossingPoint(int n, double fraction) const;
  std::vector<GeodeticLine> splits_;
  std::vector<TrackLine> splitGround_;  // in the plane, made when the plane is known
  std::vector<int> splitSense_;
  int nextSplit_ = 0;  // the split armed in the lap in progress
  std::vector<std::optional<long>> sectors_;
  ClockTime sectorStart_;
};

// What the timing screen shows of a run, read only: the lap table, its sector columns, the
// running lap, the last lap's colour and whether recording is stopped.
class LapBoard {
 public:
  explicit LapBoard(const CLapTimer& timer) : timer_(&timer) {}
  const std::vector<LapRow>& lapTable() const { return timer_->lapTable(); }
  // Splits + 1, or 0 without splits.
  int sectorCount() const {
    const std::size_t splits = timer_->splits().size();
    return splits == 0 ? 0 : static_cast<int>(splits) + 1;
  }
  std::string runningLapText() const { return timer_->runningLapText(); }
  LapColour lastLapColour() const { return timer_->lastLapColour(); }
  bool stopped() const { return timer_->stopped(); }

 private:
  const CLapTimer* timer_;
};
