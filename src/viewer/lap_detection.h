#pragma once
// The laps of one recording slot, found with the lap rules of the timing screen (CLapTimer),
// so that the viewer lists the laps the timing screen timed, cell for cell.
//
// Runs. Each start-line pair of the log (end A then end B, written in the step that placed
// the line) begins a run, which lasts until the next run begins; a run's unfinished lap is
// dropped, and fixes before the first run are not timed. The line went through the run's first recorded fix: the fix
// whose planar position is the centre of the pair (the latest of equals). The run is replayed from that fix on a fresh
// lap timer, which places the line itself at the fix just before the pair; a finish pair that follows within the run is
// a separate finish line, placed at the fix just before it, as the Finish button did. Both lines are checked against
// their pairs. A run whose replay does not give its pairs' lines (a log written elsewhere) is timed on the pairs'
// planar lines from the segment that ends at the fix before the pair (before the finish pair
// when there is one), where the timing screen began testing.
//
// A log without pairs, and any log while section lines are used, is timed on shared lines
// from its first sample.
//
// Beyond the timing rules: a gap of more than 100.00 s between two samples, or a clock going
// back (the midnight rule excepted), ends the lap in progress, and the next lap begins at the
// next start-line crossing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "timing/lap_row.h"
#include "track/circuit_line.h"
#include "viewer/recording_slot.h"

// Lines to time on: planar, as the files store them, and where they lie on the Earth when
// that is known (a results file with the 20-field line 1).
struct LapLines {
  TrackLine start, finish;  // a finish all zero is the start line
  std::optional<TrackDefinition> definition;
  std::vector<GeodeticLine> splits;  // the circuit's split lines, timed in every run
  bool operator==(const LapLines&) const = default;
};

// A run of the log, from its start-line pair.
struct RecordedRun {
  std::size_t firstSample = 0;                   // the fix the start line went through
  std::size_t endSample = 0;                     // one past the run's last sample
  std::size_t linePlacedAt = 0;                  // the fix just before the start pair
  std::optional<std::size_t> finishPlacedAfter;  // the fix just before the finish pair
  TrackLine start;
  std::optional<TrackLine> finish;  // a separate finish line
  bool located = false;             // fixes lie between the previous pair and this one
  bool replayed = false;            // the replay gave the pairs' lines (set by findLaps)
};

// The runs of a slot's line marks, in order.
std::vector<RecordedRun> recordedRuns(const RecordingSlot& slot);

struct FoundLap {
  std::uint32_t firstSample = 0;  // just before the start crossing
  std::uint32_t lastSample = 0;   // just after the finish crossing
  LapRow row;                     // the timing screen's row (cell 0 its number in the run)
  long tenths = 0;                // the lap time
};

struct LapDetection {
  std::vector<FoundLap> laps;                    // in order
  std::optional<std::uint32_t> unfinishedFirst;  // a lap begun at the end of the recording
  std::vector<RecordedRun> runs;                 // empty when timed on given lines
};

// The slot's own runs; `shared` for a slot without pairs, and for every slot when
// `sharedOnly` (section lines). Undefined shared lines find no lap.
LapDetection findLaps(const RecordingSlot& slot, const LapLines& shared, bool sharedOnly);

// The slot's lap lists from a detection: first and last samples, lap time texts, distances
// and per-series maxima over the samples strictly between the two crossings (a series past
// its last value keeps that value).
void storeLaps(RecordingSlot& slot, const LapDetection& detection);
