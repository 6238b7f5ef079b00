/*
 * Reads, checks, writes and moves closed circuits made of latitude, longitude and speed points.
 * loadCircuit hands a file's text to parseCircuit, which tests it line by line, then as a whole,
 * and fills the caller's circuit only if everything passes. circuitText goes the other way, with a
 * fixed number of decimals. Work in metres goes through GroundPlane, a plane tangent at one
 * reference point, so a LocalPoint has a meaning only together with the plane that produced it.
 */
#include "gpssim/circuit.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/numtext.h"

namespace gpssim {

namespace {

constexpr double MaxSpeedKmh = 500.0;
// Neighbouring points closer than this count as one place. The limit also keeps startLine from
// dividing by a zero length.
constexpr double MinSegmentMetres = 0.01;

// N separators give N + 1 fields, empty ones included: "a;;b" gives three. There is at least one
// field, so parseCircuit can read f[0] unchecked. The fields are views into the line and are valid
// only as long as its text.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t begin = 0;
  for (;;) {
    std::size_t end = line.find(';', begin);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(begin));
      return fields;
    }
    fields.push_back(line.substr(begin, end - begin));
    begin = end + 1;
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The poles are excluded, whereas parseLongitude accepts both -180 and 180. On a range failure
// value has already been overwritten.
bool parseLatitude(std::string_view text, double& value) {
  return parseNumber(text, value) && value > -90.0 && value < 90.0;
}

bool parseLongitude(std::string_view text, double& value) {
  return parseNumber(text, value) && value >= -180.0 && value <= 180.0;
}

double distance(LocalPoint a, LocalPoint b) { return std::hypot(b.east - a.east, b.north - a.north); }

}  // namespace

bool parseNumber(std::string_view text, double& value) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "-" do not. An exponent as in "1e5" stops the scan early and fails the length test.
  if (digits == 0 || i != text.size() || text.size() > 64) return false;
  value = kartivo::textToDouble(text.data(), text.size());
  return std::isfinite(value);
}

LocalPoint GroundPlane::toLocal(GeoPoint p) const {
  const PlanarPoint q = plane_.toLocal(p.latitude, p.longitude);
  return {q.X, q.Y};
}

GeoPoint GroundPlane::toGeo(LocalPoint p) const {
  GeoPoint g;
  plane_.toGeodetic({p.east, p.north}, g.latitude, g.longitude);
  return g;
}

Circuit movedCircuit(const Circuit& circuit, GeoPoint origin) {
  Circuit moved = circuit;
  if (circuit.points.empty()) return moved;
  const GroundPlane from(circuit.points[0].position), to(origin);
  // Reads a point as metres from the old first point, then places the same offset around the new
  // origin. Adding a difference in degrees would not do, since a degree of longitude covers less
  // ground nearer the poles.
  auto move = [&](GeoPoint p) { return to.toGeo(from.toLocal(p)); };
  for (CircuitPoint& p : moved.points) p.position = move(p.position);
  // Set directly, so the first point is exactly the requested origin and free of rounding from the
  // two conversions.
  moved.points[0].position = origin;
  if (moved.startA) moved.startA = move(*moved.startA);
  if (moved.startB) moved.startB = move(*moved.startB);
  return moved;
}

bool parseCircuit(std::string_view text, const std::string& source, Circuit& circuit, std::string& error) {
  Circuit result;
  int lineNumber = 0;
  auto fail = [&](const std::string& what) {
    error = source + ":" + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a line end runs to the end of the text; pos then lands past the size and
    // the loop stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    // Counted before blank lines and comments are skipped, so the number in an error matches the
    // file.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string_view> f = splitFields(line);
    for (auto& field : f) field = trim(field);
    if (f[0] == "name") {
      if (f.size() < 2) return fail("expected name;TEXT");
      // Taken from the line and not from f[1], so a name may contain separators: "name;A;B" gives
      // "A;B".
      result.name = std::string(line.substr(line.find(';') + 1));
      result.name = std::string(trim(result.name));
    } else if (f[0] == "altitude") {
      double a;
      if (f.size() != 2 || !parseNumber(f[1], a) || a < -1000.0 || a > 10000.0)
        return fail("expected altitude;METRES (-1000 to 10000)");
      result.altitude = a;
    } else if (f[0] == "start") {
      GeoPoint a, b;
      if (f.size() != 5 || !parseLatitude(f[1], a.latitude) || !parseLongitude(f[2], a.longitude) ||
          !parseLatitude(f[3], b.latitude) || !parseLongitude(f[4], b.longitude))
        return fail("expected start;LATITUDE_A;LONGITUDE_A;LATITUDE_B;LONGITUDE_B");
      if (a == b) return fail("the start line end points are the same point");
      result.startA = a;
      result.startB = b;
    } else {
      // A line whose first field is no known keyword is read as a point, so a misspelt keyword is
      // reported as a malformed point or a bad latitude.
      if (f.size() != 3) return fail("expected LATITUDE;LONGITUDE;SPEED_KMH");
      CircuitPoint p;
      if (!parseLatitude(f[0], p.position.latitude)) return fail("bad latitude '" + std::string(f[0]) + "'");
      if (!parseLongitude(f[1], p.position.longitude)) return fail("bad longitude '" + std::string(f[1]) + "'");
      if (!parseNumber(f[2], p.speedKmh) || p.speedKmh <= 0.0 || p.speedKmh > MaxSpeedKmh)
        return fail("bad speed '" + std::string(f[2]) + "' (km/h, above 0, at most 500)");
      result.points.push_back(p);
    }
  }
  lineNumber = 0;
  if (result.points.size() < 3) {
    error = source + ": a circuit needs at least 3 points";
    return false;
  }
  const GroundPlane plane(result.points[0].position);
  for (std::size_t i = 0; i < result.points.size(); ++i) {
    // The modulo pairs the last point with the first: of four points, index 3 is compared with 0.
    // A file that repeats its first point at the end to close the loop is therefore refused.
    const std::size_t j = (i + 1) % result.points.size();
    if (distance(plane.toLocal(result.points[i].position), plane.toLocal(result.points[j].position)) <
        MinSegmentMetres) {
      error = source + ": points " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " are the same place";
      return false;
    }
  }
  // The only place that writes to the caller's circuit, which keeps its old contents on failure.
  circuit = std::move(result);
  return true;
}

bool loadCircuit(const std::string& path, Circuit& circuit, std::string& error) {
  std::error_code folderError;
  // On some systems a folder opens like a file and fails only on reading, so it is caught first
  // for a clear message. With the error_code form a failed query throws nothing and counts as "not
  // a folder"; the open below then reports the problem.
  if (std::filesystem::is_directory(path, folderError)) {
    error = path + " is a folder, not a circuit file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open circuit " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file is not a read error; it gets past here and parseCircuit refuses it for having
  // too few points.
  if (in.bad()) {
    error = "cannot read circuit " + path;
    return false;
  }
  return parseCircuit(text.str(), path, circuit, error);
}

std::string circuitText(const Circuit& circuit) {
  using kartivo::formatFixed;
  std::string out;
  if (!circuit.name.empty()) out += "name;" + circuit.name + "\n";
  if (circuit.altitude) out += "altitude;" + formatFixed(*circuit.altitude, 1) + "\n";
  if (circuit.startA && circuit.startB) {
    // Seven decimals of a degree are steps of about 1 cm on the ground, so reading the text back
    // gives rounded positions, not identical ones.
    out += "start;" + formatFixed(circuit.startA->latitude, 7) + ";" + formatFixed(circuit.startA->longitude, 7) + ";" +
           formatFixed(circuit.startB->latitude, 7) + ";" + formatFixed(circuit.startB->longitude, 7) + "\n";
  }
  for (const CircuitPoint& p : circuit.points) {
    out += formatFixed(p.position.latitude, 7) + ";" + formatFixed(p.position.longitude, 7) + ";" +
           formatFixed(p.speedKmh, 1) + "\n";
  }
  return out;
}

void startLine(const Circuit& circuit, GeoPoint& a, GeoPoint& b) {
  if (circuit.startA && circuit.startB) {
    a = *circuit.startA;
    b = *circuit.startB;
    return;
  }
  // Without a named line, the circuit needs two first points at different places, which
  // parseCircuit ensures; a circuit built in code has to meet this itself.
  const GroundPlane plane(circuit.points[0].position);
  const LocalPoint p0 = plane.toLocal(circuit.points[0].position);
  const LocalPoint p1 = plane.toLocal(circuit.points[1].position);
  const double length = distance(p0, p1);
  const double half = DefaultStartLineWidth / 2.0;
  // Unit normal to the first segment, to the left of the driving direction for end A.
  const double nx = -(p1.north - p0.north) / length, ny = (p1.east - p0.east) / length;
  // For a first segment running 100 m due north the normal is (-1, 0), so end A lies 12.5 m west
  // of the first point and end B 12.5 m east.
  a = plane.toGeo({p0.east + nx * half, p0.north + ny * half});
  b = plane.toGeo({p0.east - nx * half, p0.north - ny * half});
}

}  // namespace gpssim
