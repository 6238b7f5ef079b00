#include "viewer/recording_log.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/numtext.h"
#include "common/text_records.h"
#include "gps/timing_sample.h"

namespace {

constexpr std::size_t FixFields = 7;

// The fields of a line one after the other, cut at each ';'.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) : line_(line) {}
  // The next field; false past the last one.
  bool next(std::string_view& field) {
    if (done_) return false;
    const std::size_t cut = line_.find(';', position_);
    if (cut == std::string_view::npos) {
      field = line_.substr(position_);
      done_ = true;
    } else {
      field = line_.substr(position_, cut - position_);
      position_ = cut + 1;
    }
    return true;
  }
  // The field given last was the line's last.
  bool atEnd() const { return done_; }

 private:
  std::string_view line_;
  std::size_t position_ = 0;
  bool done_ = false;
};

double number(std::string_view text) { return kartivo::textToDouble(text.data(), text.size()); }

// "hh:mm:ss:cc" as hundredths since midnight; missing parts are 0. None for a negative part
// or a time beyond the day.
std::optional<std::uint32_t> clockOf(std::string_view text) {
  static constexpr long Scale[4] = {360000, 6000, 100, 1};
  constexpr long Day = 8640000;
  long t = 0;
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t colon = text.find(':', start);
    const std::string_view part = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
    const long value = kartivo::textToLong(part.data(), part.size());
    if (value < 0 || value >= Day) return std::nullopt;
    t += value * Scale[i];
    if (t >= Day) return std::nullopt;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return static_cast<std::uint32_t>(t);
}

void addLineMark(std::string_view line, RecordingSlot& slot) {
  LineMark m;
  if (line.find("depart") != std::string_view::npos) {
    m.kind = LineKind::Start;
  } else if (line.find("arrive") != std::string_view::npos) {
    m.kind = LineKind::Finish;
  } else {
    return;
  }
  FieldCursor f(line);
  std::string_view field[6];
  for (auto& v : field) f.next(v);
  m.xText = std::string(field[4]);
  m.yText = std::string(field[5]);
  m.x = number(field[4]);
  m.y = number(field[5]);
  m.samplesBefore = slot.sampleCount();
  slot.lineMarks.push_back(std::move(m));
}

void storeValue(RecordingSlot& slot, std::size_t series, std::string_view value) {
  const std::size_t n = slot.sampleCount();
  TextColumn& text = slot.seriesText[series];
  std::vector<double>& values = slot.seriesValue[series];
  if (text.size() == n) {  // the same code twice in one record: the later value
    text.replaceBack(value);
    values.back() = number(value);
    return;
  }
  text.extend(n - 1);
  values.resize(n - 1, 0.0);
  text.push_back(value);
  values.push_back(number(value));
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
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
  if (error) return names;
  for (const fs::directory_entry& entry : it) {
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) continue;
    const std::string file = entry.path().filename().string();
    for (const std::string_view s : {suffix, std::string_view(".vbo")}) {
      if (file.size() > s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0)
        names.push_back(file.substr(0, file.size() - s.size()));
    }
  }
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [&](char l, char r) { return lower(l) < lower(r); });
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                      [&](char l, char r) { return lower(l) < lower(r); });
    return less || (!greater && a < b);
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());  // a log and its VBO export
  return names;
}

void addLogLine(std::string_view line, bool truncated, RecordingSlot& slot) {
  const std::size_t marker = line.find("ligne");
  if (marker != std::string_view::npos && marker > 0) {
    addLineMark(line, slot);
    return;
  }
  FieldCursor f(line);
  std::string_view field[FixFields];
  for (auto& v : field)
    if (!f.next(v)) return;
  if (truncated && f.atEnd()) return;  // the speed itself was cut
  // A record that no car on the Earth gives (a damaged or edited log) is no sample.
  const double latitude = number(field[0]), longitude = number(field[1]), altitude = number(field[2]);
  const std::optional<std::uint32_t> clock = clockOf(field[3]);
  if (!clock || !isOnEarth(latitude, longitude, altitude) || !isPlanarOnEarth(number(field[4]), number(field[5])) ||
      !isCarSpeed(number(field[6])))
    return;

  slot.sampleTime.push_back(*clock);
  slot.latitude.push_back(latitude);
  slot.longitude.push_back(longitude);
  slot.altitude.push_back(altitude);
  slot.xText.push_back(field[4]);
  slot.yText.push_back(field[5]);
  slot.x.push_back(number(field[4]));
  slot.y.push_back(number(field[5]));
  slot.seriesText[GpsSpeedSeries].push_back(field[6]);
  slot.seriesValue[GpsSpeedSeries].push_back(number(field[6]));

  for (;;) {
    std::string_view code, value;
    if (!f.next(code) || code.empty()) break;
    if (!f.next(value) || value.empty()) break;
    if (truncated && f.atEnd()) break;  // a value cut in half
    const long k = kartivo::textToLong(code.data(), code.size());
    if (k < 1 || k >= SeriesCount) continue;
    storeValue(slot, static_cast<std::size_t>(k), value);
  }
}

namespace {

void readLines(kartivo::TextLineReader& reader, RecordingSlot& slot) {
  slot.clearSamples();
  std::string line;
  for (;;) {
    const bool ended = reader.readLine(line);
    if (!line.empty()) addLogLine(line, reader.truncated(), slot);
    if (!ended) break;
  }
  slot.shrinkSamples();
}

}  // namespace

void parseRecording(std::string_view bytes, RecordingSlot& slot) {
  kartivo::TextLineReader reader(bytes);
  readLines(reader, slot);
}

bool readRecording(const std::string& path, RecordingSlot& slot) {
  kartivo::TextLineReader reader;
  if (!reader.open(path)) {
    slot.clearSamples();
    return false;
  }
  readLines(reader, slot);
  return true;
}
