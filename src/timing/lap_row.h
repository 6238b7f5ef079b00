#pragma once
// A row of the lap table. Its Start and Finish are times of day (gps/clock_time.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gps/clock_time.h"

// The cells of a lap table row: #, Time, Delta, MaxSp, AvrSp, Distance, Start, Finish.
inline constexpr int LapCellCount = 8;
// Split lines a circuit may have besides its start and finish lines.
inline constexpr int MaxSplits = 9;

// A lap as numbers. The lap timer fills it; the cells of the table are made from it once
// (lapRowOf), and a row read from a file is read into it once (lapResultOf).
struct LapResult {
  int number = 0;
  long hundredths = 0;  // lap time; -1 for a stored row whose time text does not read
  double maxKmh = 0;
  double metres = 0;
  ClockTime start, finish;
  // One per sector (splits + 1) when the circuit has splits, in driving order; none for a
  // sector whose split was missed (and every later one of that lap).
  std::vector<std::optional<long>> sectors;
  // Its distance is far from the run's median lap (a missed line, a pit stop, a cut): never
  // the best lap, part of the ideal lap or the reference. Shown "?" as its Delta.
  bool suspect = false;
  // How exact the lap time is: +/- this many hundredths at 95 % (lap_bound.h); none for a
  // row read from a file, which keeps no such figure.
  std::optional<int> boundHundredths;
  long tenths() const;  // as the table rounds the lap time
  bool operator==(const LapResult&) const = default;
};

// One row of the lap table: the cells as shown and stored, and the lap they show.
struct LapRow {
  std::array<std::string, LapCellCount> cells;
  LapResult lap;
  // The same row: the same cells, sectors and flag (a row read back from its file has
  // the numbers of its texts, to the tenth and the metre, and no bound).
  bool operator==(const LapRow& other) const {
    return cells == other.cells && lap.sectors == other.lap.sectors && lap.suspect == other.lap.suspect;
  }
};

// The row of a lap: every cell but Delta, which depends on the other laps (setDeltaCells).
LapRow lapRowOf(const LapResult& lap);
// The numbers of a row read as text (a results file): the lap time from its text, the
// speeds and distance as numbers, the clock times "hh:mm:ss:cc".
LapResult lapResultOf(const std::array<std::string, LapCellCount>& cells);
// Delta of a lap: its time minus the best, in tenths, with the lap time rule; "?" for a
// suspect lap, "-" for one without a time.
std::string deltaCell(const LapResult& lap, long bestLapTenths);
void setDeltaCells(std::vector<LapRow>& rows, long bestLapTenths);
// The sector cells of a lap: each sector's time with the lap time rule (tenths), empty for
// a missed one.
std::vector<std::string> sectorCells(const LapResult& lap);

// The sector cells to the hundredth ("18''43"), or rounded to the tenth as sectorCells.
std::vector<std::string> sectorCells(const LapResult& lap, bool inHundredths);
// The lap's bound as its "+/-" cell: "+/-0.05"; "-" for a row without one (read from a file).
std::string boundCell(const LapResult& lap);
// Heading of the bound's column, after the eight and the sectors.
inline constexpr const char* BoundColumnHeading = "+/-";
// What a lap table shows of a row: the eight cells, with Time and Delta (against
// `bestHundredths`, "-" without a best) to the hundredth when asked, else as stored; then
// the sector cells; then the bound cell.
std::vector<std::string> shownLapCells(const LapRow& row, std::optional<long> bestHundredths, bool inHundredths);

// Flags as suspect the laps whose distance is above 1.5 times or below half the median of
// the rows' distances; true when a flag changed.
bool flagSuspectLaps(std::vector<LapRow>& rows);
// The same against a median already known.
bool flagSuspectLaps(std::vector<LapRow>& rows, double medianMetres);

// The median of a growing set of distances, kept as two heaps: adding one costs log n.
class RunningMedian {
 public:
  void add(double value);
  void clear();
  bool empty() const { return lower_.empty(); }
  double median() const;

 private:
  std::vector<double> lower_;  // max-heap: the smaller half (one more when odd)
  std::vector<double> upper_;  // min-heap: the larger half
};
// The best (lowest) lap time in hundredths over the timed laps that are not suspect.
std::optional<long> bestLapHundredths(const std::vector<LapRow>& rows);
