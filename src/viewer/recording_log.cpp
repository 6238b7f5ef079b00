/*
 * Reads a log line by line into the parallel columns of a slot, and lists the logs of a folder.
 * parseRecording and readRecording take the same path: empty the samples, reserve room, pass each
 * non-empty line to addLogLine, give back spare room. addLogLine adds either a line mark or one
 * sample, whose extra values go through storeValue. sampleTime leads the other columns: its length
 * is the sample count and its capacity sets the room for texts and series.
 */
#include "viewer/recording_log.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/numtext.h"
#include "common/text_records.h"

namespace {

void addLineMark(const LogLine& line, RecordingSlot& slot) {
  LineMark m;
  m.kind = line.lineKind;
  m.xText = std::string(line.xText);
  m.yText = std::string(line.yText);
  m.x = line.x;
  m.y = line.y;
  // Lines must arrive in file order for this count to place the mark: after five fixes it is 5, so
  // the mark lies between samples 4 and 5.
  m.samplesBefore = slot.sampleCount();
  slot.lineMarks.push_back(std::move(m));
}

// Room for a column's texts at its first one: as many entries as the samples have room for
// (reserveSamples), each as long as this one and two characters more, so that a long log's
// columns do not grow by doubling.
void reserveTexts(TextColumn& column, std::size_t entries, std::string_view first) {
  // With room for 1,000 entries and a first text of 6 characters, 8,000 characters are reserved. A
  // column that already has entries is left alone.
  if (column.empty()) column.reserve(entries, entries * (first.size() + 2));
}

void storeValue(RecordingSlot& slot, std::size_t series, std::string_view value) {
  // addLogLine has already pushed this record's clock, so the current sample is n - 1, not n.
  const std::size_t n = slot.sampleCount();
  TextColumn& text = slot.seriesText[series];
  std::vector<double>& values = slot.seriesValue[series].edit();
  if (values.empty()) {
    const std::size_t room = slot.sampleTime.values().capacity();
    values.reserve(room);
    reserveTexts(text, room, value);
  }
  if (text.size() == n) {  // the same code twice in one record: the later value
    text.replaceBack(value);
    values.back() = kartivo::textToDouble(value);
    return;
  }
  // Fills the samples that had no value. If a code first appears in the fifth sample, n is 5: four
  // empty texts and four zeros go in, then the value lands at index 4. Text and number columns
  // must grow together.
  text.extend(n - 1);
  values.resize(n - 1, 0.0);
  text.push_back(value);
  values.push_back(kartivo::textToDouble(value));
}

}  // namespace

std::string recordingLogPath(const std::string& folder, const std::string& name) {
  return folder + name + LogFileSuffix;
}

std::vector<std::string> listRecordings(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string_view suffix = LogFileSuffix;
  std::vector<std::string> names;
  std::error_code error;
  // An empty folder name means the current directory. The error argument makes a failed open
  // return an empty list instead of throwing.
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
  if (error) return names;
  for (const fs::directory_entry& entry : it) {
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) continue;
    const std::string file = entry.path().filename().string();
    for (const std::string_view s : {suffix, std::string_view(".vbo")}) {
      // The strict size test keeps a file named just ".vbo" from being listed as an empty name.
      if (file.size() > s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0)
        names.push_back(file.substr(0, file.size() - s.size()));
    }
  }
  // Only A to Z are folded; other bytes compare by their value.
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [&](char l, char r) { return lower(l) < lower(r); });
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                      [&](char l, char r) { return lower(l) < lower(r); });
    // Names equal but for case are ordered by exact comparison. Without that, "a", "A", "a" could
    // stay in this order, and std::unique, which drops only adjacent equals, would keep both
    // copies of "a".
    return less || (!greater && a < b);
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());  // a log and its VBO export
  return names;
}

void addLogLine(std::string_view text, bool truncated, RecordingSlot& slot) {
  const LogLine line = readLogLine(text, truncated, ViewerLogRules);
  if (line.kind == LogLine::Kind::Line) {
    addLineMark(line, slot);
    return;
  }
  if (line.kind != LogLine::Kind::Fix) return;

  // Must come before the pushes below, since reserveTexts acts only on an empty column.
  const std::size_t room = slot.sampleTime.values().capacity();
  reserveTexts(slot.xText, room, line.xText);
  reserveTexts(slot.yText, room, line.yText);
  reserveTexts(slot.seriesText[GpsSpeedSeries], room, line.speedText);
  slot.sampleTime.push_back(line.clock);
  slot.latitude.push_back(line.latitude);
  slot.longitude.push_back(line.longitude);
  slot.altitude.push_back(line.altitude);
  slot.xText.push_back(line.xText);
  slot.yText.push_back(line.yText);
  slot.x.push_back(line.x);
  slot.y.push_back(line.y);
  slot.seriesText[GpsSpeedSeries].push_back(line.speedText);
  slot.seriesValue[GpsSpeedSeries].push_back(line.speedKmh);

  LogPairReader pairs(line, ViewerLogRules);
  long code = 0;
  std::string_view value;
  while (pairs.next(code, value)) {
    // Code 0 would overwrite the GPS speed stored above, and codes from SeriesCount up would index
    // past the arrays.
    if (code < 1 || code >= SeriesCount) continue;
    storeValue(slot, static_cast<std::size_t>(code), value);
  }
}

namespace {

// Room for every line of the log as a sample, so that the sample lists do not grow while
// read: the line ends of `sample` (the log's first bytes) scaled to the log's size. A fix
// record has at least 13 characters and its line end.
void reserveSamples(std::string_view sample, std::size_t logSize, RecordingSlot& slot) {
  std::size_t ends = static_cast<std::size_t>(std::count(sample.begin(), sample.end(), '\n'));
  // A log whose lines end in a carriage return alone has no line feeds to count.
  if (ends == 0) ends = static_cast<std::size_t>(std::count(sample.begin(), sample.end(), '\r'));
  const double perByte = sample.empty() ? 0 : static_cast<double>(ends + 1) / static_cast<double>(sample.size());
  const std::size_t most = logSize / 14 + 1;
  // The estimate gets 1 % and 16 lines of slack, capped by the shortest possible record. A
  // 64,000-byte sample with 999 line ends and a log of 6,400,000 bytes give about 101,016 lines,
  // below the cap of 457,143.
  const std::size_t lines = std::min(most, static_cast<std::size_t>(perByte * static_cast<double>(logSize) * 1.01) + 16);
  slot.sampleTime.reserve(lines);
  for (auto* column : {&slot.latitude, &slot.longitude, &slot.altitude, &slot.x, &slot.y})
    column->reserve(lines);
  slot.seriesValue[GpsSpeedSeries].reserve(lines);
}

void addLine(std::string_view line, bool cut, RecordingSlot& slot) {
  if (!line.empty()) addLogLine(line, cut, slot);
}

}  // namespace

void parseRecording(std::string_view bytes, RecordingSlot& slot) {
  // Clearing has to come first: it drops the columns' storage, and any room reserved before it
  // would be lost.
  slot.clearSamples();
  reserveSamples(bytes, bytes.size(), slot);
  kartivo::forEachTextLine(bytes, [&](std::string_view line, bool cut) { addLine(line, cut, slot); });
  slot.shrinkSamples();
}

bool readRecording(const std::string& path, RecordingSlot& slot) {
  slot.clearSamples();
  kartivo::TextFileLines file;
  if (!file.open(path)) return false;
  reserveSamples(file.firstBlock(), file.fileSize(), slot);
  file.forEachLine([&](std::string_view line, bool cut) { addLine(line, cut, slot); });
  slot.shrinkSamples();
  return true;
}
