#include "geometry/geometry.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double DegreesToRadians = 0.017453292519444445;  // 3.1415926535 / 180
constexpr double SquaredEccentricity = 1.051344718974446e-9;
constexpr double EquatorialRadius = 6378137.0;
constexpr double OneMinusSquaredEccentricity = 0.9999999989486553;
constexpr double LineDistance = 20.0;

double planarDistance(PlanarPoint a, PlanarPoint b) {
  return std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
}
}  // namespace

PlanarPosition geodeticToPlanar(double latitude, double longitude, double altitude) {
  const double phi = latitude * DegreesToRadians;
  const double lambda = longitude * DegreesToRadians;
  const double e = std::sqrt(SquaredEccentricity);
  const double w = ((std::sin(phi) * std::sin(phi)) * e) * e;
  const double n = EquatorialRadius / std::sqrt(1.0 - w);
  PlanarPosition p;
  p.X = ((n + altitude) * std::cos(lambda)) * std::cos(phi);
  p.Y = ((n + altitude) * std::sin(lambda)) * std::cos(phi);
  p.Z = ((n * OneMinusSquaredEccentricity) + altitude) * std::sin(phi);
  return p;
}

TrackLine makeTimingLine(PlanarPoint p0, PlanarPoint pi) {
  const double u = pi.X - p0.X;
  const double v = pi.Y - p0.Y;
  TrackLine line;
  line.xA = p0.X + v;
  line.yA = p0.Y - u;
  line.xB = p0.X - v;
  line.yB = p0.Y + u;
  return line;
}

bool findStartLine(std::span<const PlanarPoint> path, TrackLine& line) {
  const std::size_t n = path.size();
  if (n < 2) return false;
  const PlanarPoint p0 = path[0];
  for (std::size_t i = 1; i < n - 1; ++i) {
    if (planarDistance(p0, path[i]) > LineDistance) {
      line = makeTimingLine(p0, path[i]);
      return true;
    }
  }
  return false;
}

bool findFinishLine(std::span<const PlanarPoint> path, TrackLine& line) {
  const std::size_t n = path.size();
  if (n < 2) return false;
  const PlanarPoint p0 = path[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) {
    if (planarDistance(p0, path[i]) > LineDistance) {
      line = makeTimingLine(p0, path[i]);
      return true;
    }
  }
  return false;
}

bool crossTimingLine(const TrackLine& line, PlanarPoint newer, PlanarPoint older, double& fraction, double& distance,
                     double& remainder) {
  const double x2 = newer.X, y2 = newer.Y;
  const double x1 = older.X, y1 = older.Y;
  const double dx = x1 - x2;
  const double dy = y1 - y2;
  const double lx = line.xB - line.xA;
  const double ly = line.yB - line.yA;
  const double m = dy / dx;
  const double k = ly / lx;
  const double s = m - k;

  if (s != 0.0) {
    double xi;
    if (line.xB == line.xA) {
      xi = line.xA;
    } else if (x1 == x2) {
      xi = x1;
    } else {
      xi = (((line.yA - (ly * line.xA) / lx) - y2) + (dy * x2) / dx) / s;
    }
    double yi;
    if (line.xB == line.xA) {
      yi = ((xi - x2) * dy) / dx + y2;
    } else {
      yi = ((xi - line.xA) * ly) / lx + line.yA;
    }
    const bool onLine = std::min(line.xA, line.xB) <= xi && xi <= std::max(line.xA, line.xB) &&
                        std::min(line.yA, line.yB) <= yi && yi <= std::max(line.yA, line.yB);
    const bool onSegment =
        std::min(x1, x2) <= xi && xi <= std::max(x1, x2) && std::min(y1, y2) <= yi && yi <= std::max(y1, y2);
    if (onLine && onSegment) {
      const double q = dx * dx + dy * dy;
      if (q == 0.0) {
        fraction = 0.0;
        remainder = 0.0;
        return true;
      }
      const double d2 = std::sqrt((xi - x2) * (xi - x2) + (yi - y2) * (yi - y2));
      fraction = 1.0 - d2 / std::sqrt(q);
      const double d1 = std::sqrt((xi - x1) * (xi - x1) + (yi - y1) * (yi - y1));
      distance = distance + d1;
      remainder = d2;
      return true;
    }
  }
  distance = distance + std::sqrt(dx * dx + dy * dy);
  return false;
}

bool sameLine(const TrackLine& a, const TrackLine& b) {
  return a.xA == b.xA && a.xB == b.xB && a.yA == b.yA && a.yB == b.yB;
}
