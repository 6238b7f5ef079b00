/*
 * Converts the timing lines and the lap table to results text and back; writing to disk is left to
 * the caller. Both directions go through StoredCells, so a change to its order changes the format
 * read as well as the one written. The path and byte overloads only prepare a reader for the
 * shared parser, which checks each row's time before keeping it.
 */
#include "timing/results_file.h"

#include "timing/lap_time.h"

namespace {
// The cells a lap line stores, in file order.
constexpr int StoredCells[7] = {0, 1, 3, 4, 5, 6, 7};

// A lap time as the lap table writes it: S''T, or M'SS''T, digits only, under a day.
bool isLapTimeText(std::string_view text) {
  const std::size_t marks = text.find("''");
  // Exactly one character may follow the marks: in "1'05''3" they are at 4 and the size is 7.
  if (marks == std::string_view::npos || marks + 3 != text.size()) return false;
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.size() <= 6 && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(text.substr(marks + 2))) return false;
  const std::string_view before = text.substr(0, marks);
  const std::size_t minute = before.find('\'');
  // With minutes, the seconds must be two digits: "1'05" has size 4 and its mark at 1, leaving 3.
  if (minute == std::string_view::npos ? !digits(before)
                                       : !digits(before.substr(0, minute)) || before.size() - minute != 3 ||
                                             !digits(before.substr(minute + 1)))
    return false;
  constexpr long DayHundredths = 8640000;
  const auto hundredths = kartivo::lapTimeHundredths(text);
  return hundredths && *hundredths >= 0 && *hundredths < DayHundredths;
}
}  // namespace

std::string lapLine(const LapRow& row) {
  std::string line;
  for (int i = 0; i < 7; ++i) {
    if (i > 0) line += ';';
    line += row.cells[static_cast<std::size_t>(StoredCells[i])];
  }
  line += "\r\n";
  return line;
}

std::string formatResultsFile(const TrackLine& start, const TrackLine& finish, const std::vector<LapRow>& laps,
                              int* skippedRows, const std::optional<TrackDefinition>& definition) {
  std::string content = linesRecord(start, finish, definition);
  int skipped = 0;
  for (const LapRow& row : laps) {
    const std::string line = lapLine(row);
    // The size includes CR LF, so 498 bytes is the longest line kept, leaving one for the
    // terminating zero.
    if (line.size() >= LapLineCapacity) {
      ++skipped;
      continue;
    }
    content += line;
  }
  if (skippedRows) *skippedRows = skipped;
  return content;
}

ResultsFile parseResultsFile(kartivo::TextLineReader& reader) {
  ResultsFile file;
  std::string line;
  bool ended = reader.readLine(line);
  if (!ended && line.empty()) return file;
  file.hasLines = true;
  file.lines = parseTrackFileLine(line);
  file.linesRefused = !isLinesRecord(line);
  ended = reader.readLine(line);
  while (!line.empty()) {
    const kartivo::TextFields f(line);
    LapRow row;
    for (int i = 0; i < 7; ++i)
      row.cells[static_cast<std::size_t>(StoredCells[i])] = std::string(f[static_cast<std::size_t>(i)]);
    if (isLapTimeText(row.cells[1])) {
      row.lap = lapResultOf(row.cells);
      file.laps.push_back(std::move(row));
    } else {
      ++file.skippedRows;
    }
    // A last line without a line end is still kept; only then does the loop stop.
    if (!ended) break;
    ended = reader.readLine(line);
  }
  return file;
}

ResultsFile parseResultsFile(std::string_view bytes) {
  kartivo::TextLineReader reader(bytes);
  return parseResultsFile(reader);
}

std::optional<ResultsFile> readResultsFile(const std::string& path) {
  kartivo::TextLineReader reader;
  // An empty file that opens is no failure: it gives a result with hasLines false.
  if (!reader.open(path)) return std::nullopt;
  return parseResultsFile(reader);
}

