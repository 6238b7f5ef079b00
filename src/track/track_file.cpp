#include "track/track_file.h"

#include "common/numtext.h"
#include "timing/file_replace.h"
#include "timing/text_records.h"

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

std::string trackFileLine(const TrackDefinition& track) {
  const GeodeticLine& start = track.start;
  const GeodeticLine& finish = track.finish ? *track.finish : track.start;
  const TrackLine s = planarLine(start);
  const TrackLine f = planarLine(finish);
  const double fields[20] = {
      s.xA, s.yA, s.xB, s.yB, f.xA, f.yA, f.xB, f.yB,
      start.latitudeA, start.longitudeA, start.altitude, start.latitudeB, start.longitudeB, start.altitude,
      finish.latitudeA, finish.longitudeA, finish.altitude, finish.latitudeB, finish.longitudeB, finish.altitude,
  };
  std::string line;
  for (int i = 0; i < 20; ++i) {
    if (i > 0) line += ';';
    line += kartivo::formatFixed(fields[i], 6);
  }
  line += "\r\n";
  return line;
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
  if (f.size() >= 20) {
    TrackDefinition d;
    d.start = {f.number(8), f.number(9), f.number(11), f.number(12), f.number(10)};
    const GeodeticLine finish{f.number(14), f.number(15), f.number(17), f.number(18), f.number(16)};
    if (!(finish == d.start)) d.finish = finish;
    lines.definition = d;
  }
  return lines;
}

std::string trackFilePath(const std::string& folder, const std::string& name) {
  if (name.find(TrackFileSuffix) != std::string::npos) return folder + name;
  return folder + name + TrackFileSuffix;
}

bool writeTrackFile(const std::string& path, const TrackDefinition& track) {
  return kartivo::replaceFile(path, trackFileLine(track));
}

std::optional<TrackLines> readTrackFile(const std::string& path) {
  kartivo::TextLineReader reader;
  if (!reader.open(path)) return std::nullopt;
  std::string line;
  reader.readLine(line);
  return parseTrackFileLine(line);
}
