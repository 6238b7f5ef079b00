/*
 * Turns laps into table rows and back, and works out the figures that depend on several laps at
 * once. A row is built with its Delta cell empty, because Delta needs the best lap, and the best
 * lap needs the suspect flags. So after a change of rows the flags are set first, then the best
 * lap is looked for, then the Delta cells are written. The running median spares the flagging a
 * pass over the rows' distances when its caller already keeps one.
 */
#include "timing/lap_row.h"

#include <algorithm>
#include <functional>
#include <cstdio>

#include "common/numtext.h"
#include "timing/lap_bound.h"
#include "timing/lap_time.h"

namespace {
// Lap distance in metres per tenth of a second to km/h.
constexpr double MetresPerTenthToKmh = 36.0;

// All four numbers must read and be in range, or the result is a default ClockTime: "24:00:00:00"
// gives the default, not a wrapped hour.
ClockTime clockTimeOf(const std::string& text) {
  ClockTime t;
  unsigned h = 0, m = 0, s = 0, c = 0;
  if (std::sscanf(text.c_str(), "%2u:%2u:%2u:%2u", &h, &m, &s, &c) == 4 && h < 24 && m < 60 && s < 60 && c < 100)
    t = ClockTime{static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(s),
                  static_cast<std::uint16_t>(c)};
  return t;
}
}  // namespace

long LapResult::tenths() const { return kartivo::hundredthsToTenths(hundredths); }

LapRow lapRowOf(const LapResult& lap) {
  LapRow row;
  row.lap = lap;
  const long p = lap.tenths();
  row.cells[0] = std::to_string(lap.number);
  row.cells[1] = kartivo::formatLapTime(p);
  row.cells[3] = kartivo::formatFixed(lap.maxKmh, 0);
  // A lap time that rounds to 0 tenths would divide by zero here; the -1 of an unread time rounds
  // to 0 too. 700 m in 500 tenths is 1.4 * 36 = 50.4 km/h.
  row.cells[4] = p == 0 ? "-" : kartivo::formatFixed((lap.metres / static_cast<double>(p)) * MetresPerTenthToKmh, 0);
  row.cells[5] = kartivo::formatFixed(lap.metres, 0);
  row.cells[6] = formatClockTime(lap.start);
  row.cells[7] = formatClockTime(lap.finish);
  return row;
}

// Delta and average speed (cells 2 and 4) are not read, as both derive from the others. Sectors,
// flag and bound keep their defaults.
LapResult lapResultOf(const std::array<std::string, LapCellCount>& cells) {
  LapResult lap;
  lap.number = static_cast<int>(kartivo::textToLong(cells[0].c_str()));
  lap.hundredths = kartivo::lapTimeHundredths(cells[1]).value_or(-1);
  lap.maxKmh = kartivo::textToDouble(cells[3].c_str());
  lap.metres = kartivo::textToDouble(cells[5].c_str());
  lap.start = clockTimeOf(cells[6]);
  lap.finish = clockTimeOf(cells[7]);
  return lap;
}

// Both times are rounded before subtracting, so 5084 against a best of 5076 is 508 - 508, "0''0".
std::string deltaCell(const LapResult& lap, long bestLapTenths) {
  if (lap.suspect) return "?";
  return lap.hundredths < 0 ? "-" : kartivo::formatLapTime(lap.tenths() - bestLapTenths);
}

void setDeltaCells(std::vector<LapRow>& rows, long bestLapTenths) {
  for (LapRow& row : rows) row.cells[2] = deltaCell(row.lap, bestLapTenths);
}

std::vector<std::string> sectorCells(const LapResult& lap) {
  std::vector<std::string> cells;
  for (const auto& sector : lap.sectors)
    cells.push_back(sector ? kartivo::formatLapTime(kartivo::hundredthsToTenths(*sector)) : std::string());
  return cells;
}

std::vector<std::string> sectorCells(const LapResult& lap, bool inHundredths) {
  if (!inHundredths) return sectorCells(lap);
  std::vector<std::string> cells;
  for (const auto& sector : lap.sectors)
    cells.push_back(sector ? kartivo::formatLapTimeHundredths(*sector) : std::string());
  return cells;
}

std::string boundCell(const LapResult& lap) {
  return lap.boundHundredths ? lapBoundText(*lap.boundHundredths) : std::string("-");
}

// A lap without a time keeps its stored cells even when hundredths are asked for. Delta is
// subtracted in hundredths here: 5084 against 5076 shows "0''08".
std::vector<std::string> shownLapCells(const LapRow& row, std::optional<long> bestHundredths, bool inHundredths) {
  std::vector<std::string> cells(row.cells.begin(), row.cells.end());
  const LapResult& lap = row.lap;
  if (inHundredths && lap.hundredths >= 0) {
    cells[1] = kartivo::formatLapTimeHundredths(lap.hundredths);
    cells[2] = lap.suspect ? "?" : bestHundredths ? kartivo::formatLapTimeHundredths(lap.hundredths - *bestHundredths) : "-";
  }
  for (std::string& cell : sectorCells(lap, inHundredths)) cells.push_back(std::move(cell));
  cells.push_back(boundCell(lap));
  return cells;
}

bool flagSuspectLaps(std::vector<LapRow>& rows) {
  RunningMedian median;
  for (const LapRow& row : rows) median.add(row.lap.metres);
  return flagSuspectLaps(rows, median.empty() ? 0 : median.median());
}

bool flagSuspectLaps(std::vector<LapRow>& rows, double median) {
  bool changed = false;
  for (LapRow& row : rows) {
    // Both limits are exclusive: with a median of 1000 m, 1500 and 500 pass. A median of 0 clears
    // every flag.
    const bool suspect = median > 0 && (row.lap.metres > 1.5 * median || row.lap.metres < 0.5 * median);
    changed = changed || suspect != row.lap.suspect;
    row.lap.suspect = suspect;
  }
  return changed;
}

// Adding 5, 3, 8: 3 joins 5 in the lower half, which is then two too many, so 5 moves up; 8 joins
// it there, and 5 moves back down. Lower is {5, 3}, upper {8}, median 5.
void RunningMedian::add(double value) {
  if (lower_.empty() || value <= lower_.front()) {
    lower_.push_back(value);
    std::push_heap(lower_.begin(), lower_.end());
  } else {
    upper_.push_back(value);
    std::push_heap(upper_.begin(), upper_.end(), std::greater<>());
  }
  // Balance: lower holds as many as upper, or one more.
  if (lower_.size() > upper_.size() + 1) {
    // pop_heap only moves the top to the back, so it must come before back() and pop_back().
    std::pop_heap(lower_.begin(), lower_.end());
    upper_.push_back(lower_.back());
    lower_.pop_back();
    std::push_heap(upper_.begin(), upper_.end(), std::greater<>());
  } else if (upper_.size() > lower_.size()) {
    std::pop_heap(upper_.begin(), upper_.end(), std::greater<>());
    lower_.push_back(upper_.back());
    upper_.pop_back();
    std::push_heap(lower_.begin(), lower_.end());
  }
}

void RunningMedian::clear() {
  lower_.clear();
  upper_.clear();
}

double RunningMedian::median() const {
  if (lower_.empty()) return 0;
  if (lower_.size() > upper_.size()) return lower_.front();
  return (lower_.front() + upper_.front()) / 2;
}

// Reads the suspect flags as they stand, so they must be up to date; empty when no lap qualifies.
std::optional<long> bestLapHundredths(const std::vector<LapRow>& rows) {
  std::optional<long> best;
  for (const LapRow& row : rows)
    if (!row.lap.suspect && row.lap.hundredths >= 0 && (!best || row.lap.hundredths < *best))
      best = row.lap.hundredths;
  return best;
}
