#pragma once
// A circuit for the GPS simulator: a closed polyline of latitude;longitude;speed points
// and the start line whose crossings time the laps.
//
// Circuit file (8-bit text, CR LF or LF line ends, fields separated by ';', numbers with
// a '.' decimal point, blank lines and lines starting with '#' ignored):
//
//   name;Circuit des Genets          optional, shown in reports
//   altitude;112.5                   optional, metres (the GGA altitude)
//   start;latA;lonA;latB;lonB        optional, the start line end points in degrees
//   47.1234567;0.9876543;112.0       a point: latitude, longitude (degrees, north and
//   ...                              east positive), speed in km/h at that point
//
// At least three points, driven in file order from the first one; the last point joins the
// first. Between two points the car accelerates evenly from one speed to the next. Without
// a start line, the line runs through the first point, perpendicular to the first segment,
// 25 m wide. The start line must cut the circuit once a lap (the simulator checks).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.h"

namespace gpssim {

struct GeoPoint {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
  bool operator==(const GeoPoint&) const = default;
};

struct CircuitPoint {
  GeoPoint position;
  double speedKmh = 0;
  bool operator==(const CircuitPoint&) const = default;
};

struct Circuit {
  std::string name;
  std::optional<double> altitude;
  std::optional<GeoPoint> startA, startB;  // both or neither
  std::vector<CircuitPoint> points;
};

// Width of the start line placed when the file names none.
inline constexpr double DefaultStartLineWidth = 25.0;

// Parses circuit file text. On failure returns false and sets `error` to
// "<source>:<line>: <what>" (or "<source>: <what>" for the file as a whole).
bool parseCircuit(std::string_view text, const std::string& source, Circuit& circuit, std::string& error);
bool loadCircuit(const std::string& path, Circuit& circuit, std::string& error);

// The circuit as file text (LF line ends), the inverse of parseCircuit.
std::string circuitText(const Circuit& circuit);

// The start line of the circuit: the one it names, or the default one.
void startLine(const Circuit& circuit, GeoPoint& a, GeoPoint& b);

// Metres east and north of a reference point, in the east-north tangent plane of the
// WGS-84 ellipsoid there (heights ignored): true ground distances at any latitude, in
// either hemisphere and across the 180th meridian, within millimetres over a few
// kilometres. The circuit's path and start line are straight in this plane.
struct LocalPoint {
  double east = 0;
  double north = 0;
};

class GroundPlane {
 public:
  explicit GroundPlane(GeoPoint origin) : plane_(LocalPlane::at(origin.latitude, origin.longitude)) {}
  LocalPoint toLocal(GeoPoint p) const;
  GeoPoint toGeo(LocalPoint p) const;

 private:
  LocalPlane plane_;
};

// The circuit moved so that its first point lies at `origin`: every point and the start
// line keep their distances and bearings on the ground from the first point.
Circuit movedCircuit(const Circuit& circuit, GeoPoint origin);

// Strict decimal number: optional sign, digits, optional '.' and digits, nothing else.
bool parseNumber(std::string_view text, double& value);

}  // namespace gpssim
