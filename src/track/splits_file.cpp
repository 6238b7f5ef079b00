/*
 * Keeps a circuit's split lines in a small text file of their own and computes new ones from a
 * position and a direction. Reading is all or nothing: one refused line empties the list and sets
 * an error, so callers never work with part of a circuit. The two geometry functions lay the line
 * out in metres on a local plane centred on the position, then convert its ends back to latitude
 * and longitude.
 */
#include "track/splits_file.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "common/file_replace.h"
#include "common/numtext.h"
#include "common/text_records.h"
#include "geometry/geometry.h"

std::string splitsFilePath(const std::string& folder, const std::string& trackName) {
  return folder + trackName + SplitsFileSuffix;
}

// "/d/a.resultat.txt" and "/d/a.txt" both give "/d/a.splits.txt". The long suffix is tried first,
// since cutting only the last extension would leave "a.resultat".
std::string splitsPathBeside(const std::string& trackPath) {
  const std::string suffix = ResultsFileSuffix;
  if (trackPath.size() >= suffix.size() && trackPath.compare(trackPath.size() - suffix.size(), suffix.size(), suffix) == 0)
    return trackPath.substr(0, trackPath.size() - suffix.size()) + SplitsFileSuffix;
  const std::size_t slash = trackPath.rfind('/');
  const std::size_t dot = trackPath.rfind('.');
  // The dot must lie in the file name and not open it: "/d.x/a" and "/d/.a" have no extension to
  // replace and get the suffix appended.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
    return trackPath.substr(0, dot) + SplitsFileSuffix;
  return trackPath + SplitsFileSuffix;
}

SplitsRead readSplitsFile(const std::string& path) {
  SplitsRead r;
  kartivo::TextLineReader reader;
  if (!reader.open(path)) {
    // Only an absent file counts as no splits. Any other failure is reported as an existing file
    // with an error, so that it is not mistaken for an empty list.
    if (reader.error() != ENOENT) {
      r.exists = true;
      r.error = kartivo::fileErrorText(path, reader.error(), false);
    }
    return r;
  }
  r.exists = true;
  std::string line;
  int number = 0;
  // The line is handled before `more` is tested again, so text delivered by the call that returns
  // false is still used.
  for (bool more = true; more;) {
    more = reader.readLine(line);
    // Blank lines are neither refused nor counted, so `number` counts lines with content.
    if (line.empty()) continue;
    ++number;
    const kartivo::TextFields f(line);
    GeodeticLine g;
    g.latitudeA = f.number(0);
    g.longitudeA = f.number(1);
    g.latitudeB = f.number(2);
    g.longitudeB = f.number(3);
    const auto onEarth = [](double lat, double lon) {
      return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
    };
    // Two equal ends are refused as well: they make a point, which has no direction to cross.
    if (f.size() != 4 || !onEarth(g.latitudeA, g.longitudeA) || !onEarth(g.latitudeB, g.longitudeB) ||
        (g.latitudeA == g.latitudeB && g.longitudeA == g.longitudeB)) {
      r.error = path + ": line " + std::to_string(number) + " is not latitude A;longitude A;latitude B;longitude B";
      r.splits.clear();
      return r;
    }
    if (number > MaxSplitLines) {
      r.error = path + ": more than " + std::to_string(MaxSplitLines) + " split lines";
      r.splits.clear();
      return r;
    }
    r.splits.push_back(g);
  }
  return r;
}

std::string formatSplitsFile(const std::vector<GeodeticLine>& splits) {
  std::string content;
  for (const GeodeticLine& g : splits) {
    content += kartivo::formatFixed(g.latitudeA, 6) + ";" + kartivo::formatFixed(g.longitudeA, 6) + ";" +
               kartivo::formatFixed(g.latitudeB, 6) + ";" + kartivo::formatFixed(g.longitudeB, 6) + "\r\n";
  }
  return content;
}

bool writeSplitsFile(const std::string& path, const std::vector<GeodeticLine>& splits) {
  // Removing a file that is already absent counts as success.
  if (splits.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  return kartivo::replaceFile(path, formatSplitsFile(splits));
}

bool splitAcross(double latitudeBefore, double longitudeBefore, double latitude, double longitude,
                 GeodeticLine& split) {
  constexpr double HalfWidth = 20;  // metres each side, as the start line
  const LocalPlane plane = LocalPlane::at(latitude, longitude);
  const PlanarPoint before = plane.toLocal(latitudeBefore, longitudeBefore);
  const double length = std::hypot(before.X, before.Y);
  // Written this way round to catch NaN too; it guards the division below, and `split` stays
  // untouched on false.
  if (!(length > 0)) return false;
  // Across the way driven: the unit normal of (point - before).
  const double nx = before.Y / length, ny = -before.X / length;
  // With the earlier point at (0, -10) the length is 10 and the normal (-1, 0), so A lies at (-20,
  // 0) and B at (20, 0).
  plane.toGeodetic({nx * HalfWidth, ny * HalfWidth}, split.latitudeA, split.longitudeA);
  plane.toGeodetic({-nx * HalfWidth, -ny * HalfWidth}, split.latitudeB, split.longitudeB);
  split.altitude = 0;
  return true;
}

void splitAcrossHeading(double latitude, double longitude, double headingDegrees, GeodeticLine& split) {
  constexpr double HalfWidth = 20;
  constexpr double Pi = 3.14159265358979323846;
  const double c = headingDegrees * Pi / 180;
  // Heading 0 gives (1, 0), so A lies 20 m east and B 20 m west; heading 90 gives (0, -1), with A
  // to the south.
  const double nx = std::cos(c), ny = -std::sin(c);  // across (sin c, cos c), the way east/north
  const LocalPlane plane = LocalPlane::at(latitude, longitude);
  plane.toGeodetic({nx * HalfWidth, ny * HalfWidth}, split.latitudeA, split.longitudeA);
  plane.toGeodetic({-nx * HalfWidth, -ny * HalfWidth}, split.latitudeB, split.longitudeB);
  split.altitude = 0;
}
