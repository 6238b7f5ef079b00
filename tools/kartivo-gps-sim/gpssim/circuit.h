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

// Metres east and north of a reference point on a local flat Earth (equirectangular,
// radius 6378137 m): linear in latitude and longitude, so straight lines in degrees stay
// straight here. Good to millimetres over a few kilometres.
struct LocalPoint {
  double east = 0;
  double north = 0;
};

class LocalPlane {
 public:
  explicit LocalPlane(GeoPoint origin);
  LocalPoint toLocal(GeoPoint p) const;
  GeoPoint toGeo(LocalPoint p) const;

 private:
  GeoPoint origin_;
  double metresPerDegreeLat_;
  double metresPerDegreeLon_;
};

// Strict decimal number: optional sign, digits, optional '.' and digits, nothing else.
bool parseNumber(std::string_view text, double& value);

}  // namespace gpssim
