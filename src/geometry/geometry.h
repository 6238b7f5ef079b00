#pragma once
// The timing plane: GPS positions as planar metres, timing lines, and the test that
// tells whether the segment between two consecutive fixes crosses a line.
//
// Two planes live here. `geodeticToPlanar` gives the X and Y that the files store; its
// constants and order of operations are part of the file formats: change nothing without
// changing every file. `LocalPlane` is the horizontal plane in which lines, crossings and
// distances are true on the ground at any latitude, whatever the GPS altitude says.

#include <cstddef>
#include <span>

// Earth-centred coordinates; the stored planar values use X and Y only.
struct PlanarPosition {
  double X = 0;
  double Y = 0;
  double Z = 0;
};

// A point of a plane, in metres. In a LocalPlane, X is east and Y is north.
struct PlanarPoint {
  double X = 0;
  double Y = 0;
  bool operator==(const PlanarPoint&) const = default;
};

// A start or finish line from end A to end B. Files store it as xA, yA, xB, yB.
// All four zero means no line.
struct TrackLine {
  double xA = 0;
  double xB = 0;
  double yA = 0;
  double yB = 0;
  bool isUndefined() const { return xA == 0 && xB == 0 && yA == 0 && yB == 0; }
  bool operator==(const TrackLine&) const = default;
};

// The stored planar values: the system's own sphere-like Earth, degrees to radians with
// pi as 3.1415926535.
PlanarPosition geodeticToPlanar(double latitude, double longitude, double altitude);

// The latitude and longitude (degrees) whose geodeticToPlanar at `altitude` gives X and Y,
// in the northern hemisphere when `north`, else the southern one (X and Y do not tell).
// False when no such position exists (beyond the equator's radius, or not finite).
// Near the equator the latitude is poorly determined by X and Y: about 0.1 m at 0 N.
bool planarToGeodetic(double X, double Y, double altitude, bool north, double& latitude, double& longitude);

// East-north tangent plane of the WGS-84 ellipsoid at an origin, from latitude and
// longitude only (every position is taken at height 0): metres on the ground within
// millimetres over a few kilometres, in either hemisphere and across the 180th meridian.
class LocalPlane {
 public:
  LocalPlane() = default;  // not set: isSet() is false
  static LocalPlane at(double latitude, double longitude);

  bool isSet() const { return set_; }
  double originLatitude() const { return latitude0_; }
  double originLongitude() const { return longitude0_; }

  // X metres east and Y metres north of the origin.
  PlanarPoint toLocal(double latitude, double longitude) const;
  // The position at height 0 that toLocal maps to p; longitude within -180 to 180.
  void toGeodetic(PlanarPoint p, double& latitude, double& longitude) const;

 private:
  bool set_ = false;
  double latitude0_ = 0, longitude0_ = 0;
  double sinLat_ = 0, cosLat_ = 1, sinLon_ = 0, cosLon_ = 1;
  double x0_ = 0, y0_ = 0, z0_ = 0;  // Earth-centred origin
};

// The line through p0 perpendicular to p0 -> pi, reaching |p0 pi| on each side of p0;
// end A is p0 plus that vector turned a quarter turn clockwise.
TrackLine makeTimingLine(PlanarPoint p0, PlanarPoint pi);

// Start line from the oldest point and the first later point more than 20 m from it;
// the newest point is never a candidate. False when none qualifies (line unchanged).
bool findStartLine(std::span<const PlanarPoint> path, TrackLine& line);

// Finish line from the newest point and the nearest earlier point more than 20 m from it.
bool findFinishLine(std::span<const PlanarPoint> path, TrackLine& line);

// Does the segment older -> newer cross the line? It does when the older fix lies strictly
// on one side of the line and the newer one on the line or on the other side, and the
// meeting point lies between the line's ends (ends included): either direction of travel,
// and a fix exactly on the line counts once, on the segment that ends at it.
// On a crossing `fraction` is where it lies along the segment (0 at the older fix, above
// 0, at most 1), `remainder` the metres from it to the newer fix, and `distance` grows by
// the part of the segment before it; otherwise `distance` grows by the whole segment and
// `fraction` and `remainder` are untouched. Parallel, zero-length and non-finite input
// never crosses.
bool crossTimingLine(const TrackLine& line, PlanarPoint newer, PlanarPoint older, double& fraction, double& distance,
                     double& remainder);

// Exact equality of the four coordinates.
bool sameLine(const TrackLine& a, const TrackLine& b);
