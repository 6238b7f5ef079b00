#pragma once
// The results file NAME.resultat.txt: line 1 the two timing lines (see circuit_line.h),
// then one line per lap, newest first, with seven of the lap table's cells:
//   #;Time;MaxSp;AvrSp;Distance;Start;Finish     (the Delta cell is not stored)
// The same file is the circuit definition the track dialog writes (line 1 alone).
//
// Reading: line 1 counts when a line end follows it or it is not empty; lap lines follow
// up to the end of the file or the first empty line. Line ends and long lines as
// text_records.h reads them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_records.h"
#include "timing/lap_row.h"
#include "track/circuit_line.h"

struct ResultsFile {
  bool hasLines = false;     // line 1 was read
  TrackLines lines;          // all zero without line 1
  // Line 1 was read but is not the eight numbers of the lines (cut, text, NaN): `lines`
  // times nothing right, and readers refuse the file.
  bool linesRefused = false;
  std::vector<LapRow> laps;  // file order (newest first); Delta cells empty
  // Rows whose lap time is no lap time (text, a damaged number, a day or more): left out,
  // so that they become no best lap and shift no Delta.
  int skippedRows = 0;
  bool operator==(const ResultsFile&) const = default;
};

// A lap line must fit the 499-byte buffer readers convert it into (terminating zero included).
inline constexpr std::size_t LapLineCapacity = 499;

// One lap line with its CR LF.
std::string lapLine(const LapRow& row);

// The whole file: line 1 (with the 12 fields of `definition` when given), then the lap lines
// of `laps` in order. A row whose line does not fit LapLineCapacity is left out and counted
// in `skippedRows`.
std::string formatResultsFile(const TrackLine& start, const TrackLine& finish, const std::vector<LapRow>& laps,
                              int* skippedRows = nullptr,
                              const std::optional<TrackDefinition>& definition = std::nullopt);

ResultsFile parseResultsFile(kartivo::TextLineReader& reader);
ResultsFile parseResultsFile(std::string_view bytes);
// nullopt when the file cannot be opened for reading.
std::optional<ResultsFile> readResultsFile(const std::string& path);


