/*
 * Converts a performance run between the engine and semicolon-separated text. Saving builds the
 * whole file as one string and hands it to a file replacement; loading runs line by line through
 * parseLines, shared by the in-memory and the on-disk reader. The text does not name its test, and
 * hasResultLine alone decides whether a header is written or expected, so a file must be read with
 * the test it was saved under.
 */
#include "performance/perf_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/file_replace.h"
#include "common/numtext.h"
#include "common/text_records.h"
#include "gps/timing_sample.h"

namespace {

// Indexed by the number of the PerfTest value, so the order must follow that enum.
constexpr const char* Suffixes[PerfTestCount] = {".0-100kmh.txt", ".0-200kmh.txt", ".400m.txt", ".1000m.txt",
                                                 ".rel.txt"};

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Goes through text, so the result is the very double that reading the printed figure gives.
double rounded(double value, int decimals) {
  return kartivo::textToDouble(kartivo::formatFixed(value, decimals).c_str());
}

// Seconds of a sample line as hundredths, held within what a sample time can be.
std::uint32_t hundredthsOf(double seconds) {
  const double h = std::round(seconds * 100.0);
  // The negated test also catches NaN, which must not reach the integer cast below.
  if (!(h > 0)) return 0;
  constexpr double Max = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
  return h >= Max ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(h);
}

std::optional<PerfSample> parseSample(std::string_view line) {
  const kartivo::TextFields f(line);
  const double x = f.number(0), y = f.number(1), speed = f.number(2), seconds = f.number(3);
  // What no car on the Earth gives (a damaged or edited file) is no sample: off the Earth,
  // beyond 1,000 km/h or below 0, a time before midnight or past the next day.
  constexpr double MaxSeconds = 2 * 86400.0;
  // The time test is a negated range because NaN fails both comparisons and is then refused as
  // well.
  if (!isPlanarOnEarth(x, y) || !isCarSpeed(speed) || !(seconds >= 0 && seconds < MaxSeconds)) return std::nullopt;
  PerfSample s;
  s.x = rounded(x, 6);
  s.y = rounded(y, 6);
  // Two decimals are kept although a line carries six: 57.344000 loads as 57.34.
  s.speed = rounded(speed, 2);
  s.timeOfDay = hundredthsOf(seconds);
  return s;
}

}  // namespace

const char* perfFileSuffix(PerfTest test) { return Suffixes[static_cast<int>(test)]; }

std::string perfSampleLine(const PerfSample& s) {
  using kartivo::formatFixed;
  // Dividing by 100.0 rather than 100 keeps the hundredths: 3781534 is written as 37815.34.
  return formatFixed(s.x, 6) + ";" + formatFixed(s.y, 6) + ";" + formatFixed(s.speed, 6) + ";" +
         formatFixed(s.timeOfDay / 100.0, 2) + "\r\n";
}

std::string formatPerfFile(PerfTest test, std::int32_t resultTime, double resultFigure,
                           const std::vector<PerfSample>& samples, const PerfRunNotes& notes) {
  std::string text;
  if (hasResultLine(test)) {
    text += std::to_string(static_cast<long>(resultTime)) + ";" +
            kartivo::formatFixed(std::isfinite(resultFigure) ? resultFigure : 0.0, 0);
    // Notes equal to the defaults add nothing, leaving a two-field header. Otherwise all three
    // separators are written even around unknown values, since fields are read by position: a
    // reaction of 0.35 s, no slope and rollout give ";35;;1".
    if (notes != PerfRunNotes{}) {
      text += ";";
      if (notes.reactionSeconds && std::isfinite(*notes.reactionSeconds))
        text += std::to_string(std::lround(*notes.reactionSeconds * 100.0));
      text += ";";
      if (notes.slopePercent && std::isfinite(*notes.slopePercent)) text += kartivo::formatFixed(*notes.slopePercent, 2);
      text += notes.rollout ? ";1" : ";0";
    }
    text += "\r\n";
  }
  for (const PerfSample& s : samples) text += perfSampleLine(s);
  return text;
}

namespace {

// The header's further fields; an empty or absent one is unknown. A reaction beyond a
// minute or a slope beyond 100 % is no measure.
PerfRunNotes parseNotes(const kartivo::TextFields& f) {
  PerfRunNotes notes;
  // Emptiness is tested first because an empty field would read as 0, a known reaction of zero
  // seconds.
  if (!f[2].empty()) {
    const double reaction = f.integer(2) / 100.0;
    if (reaction >= 0 && reaction <= 60) notes.reactionSeconds = reaction;
  }
  if (!f[3].empty()) {
    const double slope = f.number(3);
    if (std::isfinite(slope) && std::abs(slope) <= 100) notes.slopePercent = slope;
  }
  notes.rollout = f.integer(4) == 1;
  return notes;
}

PerfFile parseLines(PerfTest test, kartivo::TextLineReader& reader) {
  PerfFile file;
  // When a header is due, the first line that is not blank is taken as the header whatever it
  // holds; a sample standing there would not be stored.
  bool headerDue = hasResultLine(test);
  std::string line;
  for (;;) {
    const bool ended = reader.readLine(line);
    if (!isBlank(line)) {
      const std::string_view text(line);
      if (headerDue) {
        const kartivo::TextFields f(text);
        const long time = f.integer(0);
        // long can be wider than 32 bits, so the value is clamped before it is narrowed.
        file.resultTime = static_cast<std::int32_t>(
            std::clamp<long>(time, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        const double figure = f.number(1);
        file.resultFigure = std::isfinite(figure) ? figure : 0.0;
        file.notes = parseNotes(f);
        headerDue = false;
      } else if (auto sample = parseSample(text)) {
        file.samples.push_back(*sample);
      }
    }
    if (!ended) break;  // the last line may lack its CR LF
  }
  return file;
}

}  // namespace

PerfFile parsePerfFile(PerfTest test, std::string_view bytes) {
  kartivo::TextLineReader reader(bytes);
  return parseLines(test, reader);
}

std::optional<PerfFile> readPerfFile(PerfTest test, const std::string& path) {
  kartivo::TextLineReader reader;
  if (!reader.open(path)) return std::nullopt;
  return parseLines(test, reader);
}

// The test comes from samplesTest, the one the samples were taken for, not from the current
// selection in testKind.
bool savePerfRun(const PerfEngine& engine, const std::string& path) {
  const PerfTest test = engine.samplesTest;
  const bool distanceTest = test == PerfTest::Distance400 || test == PerfTest::Distance1000;
  const double figure = distanceTest ? engine.resultMaxSpeed : engine.resultDistance;
  return kartivo::replaceFile(path, formatPerfFile(test, engine.resultTime, figure, engine.samples, engine.notes()));
}

// A file that opens but holds no usable line still counts as loaded, with no samples.
bool loadPerfRun(PerfEngine& engine, PerfTest test, const std::string& path) {
  std::optional<PerfFile> file = readPerfFile(test, path);
  if (!file) return false;
  engine.loadRun(test, std::move(file->samples), file->resultTime, file->resultFigure, file->notes);
  return true;
}
