#pragma once
// The viewer's time table and lap boxes, as data: the screen shows the rows and entries as
// they stand.
//
// A row has the 8 cells of the timing screen's lap table; its first cell is "%d-%s", the lap
// number within its slot (from 1) and the slot's recording name. Rows are added at the top as
// laps are found, so the table ends with slot 2's rows above slot 1's, each slot's laps from
// the last to the first.

#include <array>
#include <string>
#include <vector>

#include "common/bilingual_text.h"
#include "timing/lap_row.h"
#include "viewer/recording_slot.h"

struct TimeTableRow {
  std::array<std::string, 8> cells;
  std::vector<std::string> sectors;  // sector times after the eight, when the circuit has splits
  long hundredths = -1;              // the lap time (LapResult's); -1 when it is not known
  std::string bound;                 // the lap time's bound, "+/-0.05", in the last column "+/-"
  int slot = 1;  // 1 or 2
  int lap = 0;   // within the slot, from 1
  bool operator==(const TimeTableRow&) const = default;
};

// Headings, cells 0 to 7, as the timing screen's lap table.
extern const BilingualText TimeTableColumns[8];
// Widths in pixels, cells 0 to 7.
inline constexpr int TimeTableColumnWidths[8] = {70, 50, 40, 30, 30, 50, 80, 80};

// The row of a lap timed as `timed` (the timing screen's cells 1 and 3 to 7); Delta empty.
TimeTableRow timeTableRow(int slot, int lapNumber, const std::string& recordingName, const LapRow& timed);

// Cell 2 of every row: its lap time minus the best lap, in tenths, with the lap time rule;
// "-" for a row without a known time.
void fillDeltaColumn(std::vector<TimeTableRow>& rows, long bestLapTenths);

// The lap box of a slot: "%ld - %s" with the lap number (from 1) and its time, per lap.
std::vector<std::string> lapBoxEntries(const RecordingSlot& slot);

// The 8 cells, then the sector cells, joined by ';' (the bound is not printed).
std::string rowText(const TimeTableRow& row);
