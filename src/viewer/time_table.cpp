/*
 * Turns timed laps into the strings of the viewer's table, its lap boxes and its printed rows. A
 * row is first built with an empty delta; fillDeltaColumn completes it later from the hundredths
 * the row kept, once the caller can give the best lap.
 */
#include "viewer/time_table.h"

#include "timing/lap_time.h"
#include "timing/timing_texts.h"

const BilingualText TimeTableColumns[8] = {
    timing_text::LapColumns[0], timing_text::LapColumns[1], timing_text::LapColumns[2], timing_text::LapColumns[3],
    timing_text::LapColumns[4], timing_text::LapColumns[5], timing_text::LapColumns[6], timing_text::LapColumns[7],
};

TimeTableRow timeTableRow(int slot, int lapNumber, const std::string& recordingName, const LapRow& timed) {
  TimeTableRow row;
  row.slot = slot;
  row.lap = lapNumber;
  row.cells = timed.cells;
  row.cells[0] = std::to_string(lapNumber) + "-" + recordingName;
  // The copied cell is dropped here and stays empty until fillDeltaColumn runs.
  row.cells[2].clear();
  row.sectors = sectorCells(timed.lap);
  row.hundredths = timed.lap.hundredths;
  row.bound = boundCell(timed.lap);
  return row;
}

void fillDeltaColumn(std::vector<TimeTableRow>& rows, long bestLapTenths) {
  for (TimeTableRow& row : rows) {
    // A negative count means no known time, so nothing is subtracted from it.
    row.cells[2] =
        row.hundredths < 0 ? "-" : kartivo::formatLapTime(kartivo::hundredthsToTenths(row.hundredths) - bestLapTenths);
  }
}

std::vector<std::string> lapBoxEntries(const RecordingSlot& slot) {
  std::vector<std::string> entries;
  // Laps count from 1 and the times from 0: entry 1 uses lapTimeText[0].
  for (int j = 1; j <= slot.lapCount(); ++j)
    entries.push_back(std::to_string(j) + " - " + slot.lapTimeText[static_cast<std::size_t>(j - 1)]);
  return entries;
}

std::string rowText(const TimeTableRow& row) {
  std::string text;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    if (i > 0) text += ';';
    text += row.cells[i];
  }
  for (const std::string& sector : row.sectors) text += ";" + sector;
  return text;
}
