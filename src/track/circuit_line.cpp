/*
 * Converts a circuit's timing lines between planar or geodetic coordinates and the single text
 * line that stores them. Writing goes through linesRecord, which picks the 8-field or the 20-field
 * form by whether a definition is given; trackFileLine first derives the planar fields from the
 * geodetic ones. Reading is split in two: isLinesRecord judges the planar fields strictly, while
 * parseTrackFileLine converts and refuses nothing.
 */
#include "track/circuit_line.h"

#include <charconv>
#include <cmath>

#include "common/numtext.h"
#include "common/text_records.h"

namespace {

std::string joinFields(const double* fields, int count) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += ';';
    line += kartivo::formatFixed(fields[i], 6);
  }
  line += "\r\n";
  return line;
}

// from_chars ignores the locale but accepts neither leading blanks nor a '+', so both are stripped
// first.
bool isFiniteNumberText(std::string_view field) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!field.empty() && blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && blank(field.back())) field.remove_suffix(1);
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return false;
  double value = 0;
  const char* end = field.data() + field.size();
  const auto result = std::from_chars(field.data(), end, value, std::chars_format::general);
  // The pointer test refuses trailing text such as "12x"; isfinite is needed because from_chars
  // accepts "nan" and "inf".
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

}  // namespace

std::string resultsFilePath(const std::string& folder, const std::string& trackName) {
  return folder + trackName + ResultsFileSuffix;
}

TrackLine planarLine(const GeodeticLine& line) {
  const PlanarPosition a = geodeticToPlanar(line.latitudeA, line.longitudeA, line.altitude);
  const PlanarPosition b = geodeticToPlanar(line.latitudeB, line.longitudeB, line.altitude);
  TrackLine t;
  t.xA = a.X;
  t.yA = a.Y;
  t.xB = b.X;
  t.yB = b.Y;
  return t;
}

std::string linesRecord(const TrackLine& s, const TrackLine& f, const std::optional<TrackDefinition>& definition) {
  if (!definition) {
    const double fields[8] = {s.xA, s.yA, s.xB, s.yB, f.xA, f.yA, f.xB, f.yB};
    return joinFields(fields, 8);
  }
  const GeodeticLine& start = definition->start;
  // Without a separate finish the start is written twice, which parseTrackFileLine turns back into
  // no finish.
  const GeodeticLine& finish = definition->finish ? *definition->finish : definition->start;
  const double fields[20] = {
      s.xA,
      s.yA,
      s.xB,
      s.yB,
      f.xA,
      f.yA,
      f.xB,
      f.yB,
      start.latitudeA,
      start.longitudeA,
      start.altitude,
      start.latitudeB,
      start.longitudeB,
      start.altitude,
      finish.latitudeA,
      finish.longitudeA,
      finish.altitude,
      finish.latitudeB,
      finish.longitudeB,
      finish.altitude,
  };
  return joinFields(fields, 20);
}

std::string trackFileLine(const TrackDefinition& track) {
  return linesRecord(planarLine(track.start), planarLine(track.finish ? *track.finish : track.start), track);
}

TrackLines parseTrackFileLine(std::string_view line) {
  const kartivo::TextFields f(line);
  TrackLines lines;
  lines.start.xA = f.number(0);
  lines.start.yA = f.number(1);
  lines.start.xB = f.number(2);
  lines.start.yB = f.number(3);
  lines.finish.xA = f.number(4);
  lines.finish.yA = f.number(5);
  lines.finish.xB = f.number(6);
  lines.finish.yB = f.number(7);
  constexpr std::size_t DefinitionFields = 20;
  if (f.size() >= DefinitionFields) {
    TrackDefinition d;
    // The altitude is the last member of GeodeticLine but the third field of each end, hence index
    // 10 at the end. Index 13 repeats it and is not read.
    d.start = {f.number(8), f.number(9), f.number(11), f.number(12), f.number(10)};
    const GeodeticLine finish{f.number(14), f.number(15), f.number(17), f.number(18), f.number(16)};
    // The comparison is exact, which works because equal coordinates were written as the same
    // six-decimal text.
    if (!(finish == d.start)) d.finish = finish;
    lines.definition = d;
  }
  return lines;
}

bool isLinesRecord(std::string_view line) {
  const kartivo::TextFields f(line);
  constexpr std::size_t PlanarFields = 8;
  // Checked first so that every index in the loop exists. Fields after the eighth are not
  // examined.
  if (f.size() < PlanarFields) return false;
  for (std::size_t i = 0; i < PlanarFields; ++i)
    if (!isFiniteNumberText(f[i])) return false;
  return true;
}
