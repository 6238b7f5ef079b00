#pragma once
// The timing plane: GPS positions as planar metres, timing lines, and the test that
// tells whether the segment between two consecutive fixes crosses a line.
//
// Stored files hold values computed here, so the constants and the order of operations
// are part of the file formats: change nothing without changing every file.

#include <cstddef>
#include <span>

// Earth-centred coordinates; the timing plane uses X and Y only.
struct PlanarPosition {
  double X = 0;
  double Y = 0;
  double Z = 0;
};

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

// The system's own sphere-like Earth: degrees to radians with pi as 3.1415926535.
PlanarPosition geodeticToPlanar(double latitude, double longitude, double altitude);

// The line through p0 perpendicular to p0 -> pi, reaching |p0 pi| on each side of p0;
// end A is p0 plus that vector turned a quarter turn clockwise.
TrackLine makeTimingLine(PlanarPoint p0, PlanarPoint pi);

// Start line from the oldest point and the first later point more than 20 m from it;
// the newest point is never a candidate. False when none qualifies (line unchanged).
bool findStartLine(std::span<const PlanarPoint> path, TrackLine& line);

// Finish line from the newest point and the nearest earlier point more than 20 m from it.
bool findFinishLine(std::span<const PlanarPoint> path, TrackLine& line);

// Does the segment older -> newer cross the line (every bound inclusive)?
// `distance` grows by the part of the segment before the line (all of it when there is
// no crossing); on a crossing `fraction` is where it lies along the segment (0 at the
// older fix) and `remainder` the metres from it to the newer fix. IEEE arithmetic:
// parallel or NaN geometry never crosses.
bool crossTimingLine(const TrackLine& line, PlanarPoint newer, PlanarPoint older, double& fraction, double& distance,
                     double& remainder);

// Exact equality of the four coordinates.
bool sameLine(const TrackLine& a, const TrackLine& b);
