#include "geometry/geometry.h"

#include <algorithm>
#include <cmath>

namespace {
// The stored planar values.
constexpr double DegreesToRadians = 0.017453292519444445;  // 3.1415926535 / 180
constexpr double SquaredEccentricity = 1.051344718974446e-9;
constexpr double EquatorialRadius = 6378137.0;
constexpr double OneMinusSquaredEccentricity = 0.9999999989486553;

// The local plane: WGS-84.
constexpr double Pi = 3.14159265358979323846;
constexpr double Wgs84Radius = 6378137.0;
constexpr double Wgs84Flattening = 1.0 / 298.257223563;
constexpr double Wgs84SquaredEccentricity = Wgs84Flattening * (2.0 - Wgs84Flattening);
constexpr double Wgs84PolarRadius = Wgs84Radius * (1.0 - Wgs84Flattening);

constexpr double LineDistance = 20.0;

double planarDistance(PlanarPoint a, PlanarPoint b) {
  return std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
}

struct Vector3 {
  double x, y, z;
};

// Earth-centred coordinates of a WGS-84 position at height 0.
Vector3 wgs84Centred(double latitude, double longitude) {
  const double phi = latitude * (Pi / 180.0), lambda = longitude * (Pi / 180.0);
  const double s = std::sin(phi);
  const double n = Wgs84Radius / std::sqrt(1.0 - Wgs84SquaredEccentricity * s * s);
  return {n * std::cos(phi) * std::cos(lambda), n * std::cos(phi) * std::sin(lambda),
          n * (1.0 - Wgs84SquaredEccentricity) * s};
}

// The ellipsoid's quadratic form: 1 on its surface.
double ellipsoidForm(Vector3 a, Vector3 b) {
  return (a.x * b.x + a.y * b.y) / (Wgs84Radius * Wgs84Radius) + a.z * b.z / (Wgs84PolarRadius * Wgs84PolarRadius);
}

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }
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

bool planarToGeodetic(double X, double Y, double altitude, bool north, double& latitude, double& longitude) {
  if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(altitude)) return false;
  const double r = std::sqrt(X * X + Y * Y);
  const double e = std::sqrt(SquaredEccentricity);
  // r = (N(phi) + altitude) cos(phi); N hardly depends on phi, so a few rounds settle it.
  double n = EquatorialRadius;
  double phi = 0;
  for (int round = 0; round < 20; ++round) {
    const double radius = n + altitude;
    if (!(radius > 0)) return false;
    const double gap = radius - r;
    if (gap < -1e-12 * radius) return false;
    // atan2 rather than acos: keeps its precision close to the equator.
    phi = std::atan2(std::sqrt(std::max(0.0, gap) * (radius + r)), r);
    const double next = EquatorialRadius / std::sqrt(1.0 - ((std::sin(phi) * std::sin(phi)) * e) * e);
    if (next == n) break;
    n = next;
  }
  latitude = (north ? phi : -phi) / DegreesToRadians;
  longitude = std::atan2(Y, X) / DegreesToRadians;
  return true;
}

LocalPlane LocalPlane::at(double latitude, double longitude) {
  LocalPlane plane;
  plane.set_ = true;
  plane.latitude0_ = latitude;
  plane.longitude0_ = longitude;
  const double phi = latitude * (Pi / 180.0), lambda = longitude * (Pi / 180.0);
  plane.sinLat_ = std::sin(phi);
  plane.cosLat_ = std::cos(phi);
  plane.sinLon_ = std::sin(lambda);
  plane.cosLon_ = std::cos(lambda);
  const Vector3 o = wgs84Centred(latitude, longitude);
  plane.x0_ = o.x;
  plane.y0_ = o.y;
  plane.z0_ = o.z;
  return plane;
}

PlanarPoint LocalPlane::toLocal(double latitude, double longitude) const {
  const Vector3 p = wgs84Centred(latitude, longitude);
  const double dx = p.x - x0_, dy = p.y - y0_, dz = p.z - z0_;
  return {-sinLon_ * dx + cosLon_ * dy, -sinLat_ * cosLon_ * dx - sinLat_ * sinLon_ * dy + cosLat_ * dz};
}

void LocalPlane::toGeodetic(PlanarPoint p, double& latitude, double& longitude) const {
  // The point of the plane, then along the origin's vertical up or down to the ellipsoid:
  // the smaller root of form(o + d + u up) = 1, with form(o) = 1.
  const Vector3 o{x0_, y0_, z0_};
  const Vector3 d{-sinLon_ * p.X - sinLat_ * cosLon_ * p.Y, cosLon_ * p.X - sinLat_ * sinLon_ * p.Y, cosLat_ * p.Y};
  const Vector3 up{cosLat_ * cosLon_, cosLat_ * sinLon_, sinLat_};
  const Vector3 od{o.x + d.x, o.y + d.y, o.z + d.z};
  const double a = ellipsoidForm(up, up);
  const double b = 2.0 * ellipsoidForm(od, up);
  const double c = 2.0 * ellipsoidForm(o, d) + ellipsoidForm(d, d);
  const double u = -2.0 * c / (b + std::sqrt(std::max(0.0, b * b - 4.0 * a * c)));
  const Vector3 q{od.x + u * up.x, od.y + u * up.y, od.z + u * up.z};
  // On the ellipsoid the geodetic latitude is exact in closed form.
  latitude = std::atan2(q.z, (1.0 - Wgs84SquaredEccentricity) * std::hypot(q.x, q.y)) * (180.0 / Pi);
  longitude = std::atan2(q.y, q.x) * (180.0 / Pi);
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
  const double rx = newer.X - older.X, ry = newer.Y - older.Y;  // the segment
  const double length = std::sqrt(rx * rx + ry * ry);
  const double sx = line.xB - line.xA, sy = line.yB - line.yA;  // the line
  // Which side of the line each fix lies on (0: on it). Each fix's side is computed from
  // the fix alone, so a fix on the line is on it for both segments that share it.
  // Positions are kept to the micrometre: a fix nearer the line than that lies on it.
  const double onLine = 1e-6 * std::sqrt(sx * sx + sy * sy);
  const auto side = [&](PlanarPoint p) {
    const double c = cross(sx, sy, p.X - line.xA, p.Y - line.yA);
    return std::fabs(c) <= onLine ? 0.0 : c;
  };
  const double sideOlder = side(older);
  const double sideNewer = side(newer);
  const bool finite = std::isfinite(length) && std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sideOlder) &&
                      std::isfinite(sideNewer);
  const bool reaches = (sideOlder > 0 && sideNewer <= 0) || (sideOlder < 0 && sideNewer >= 0);
  if (finite && reaches) {
    const double t = sideOlder / (sideOlder - sideNewer);
    const double ix = older.X + t * rx, iy = older.Y + t * ry;
    const double u = ((ix - line.xA) * sx + (iy - line.yA) * sy) / (sx * sx + sy * sy);
    if (t > 0 && t <= 1 && u >= 0 && u <= 1) {
      fraction = t;
      distance = distance + t * length;
      remainder = (1.0 - t) * length;
      return true;
    }
  }
  distance = distance + length;
  return false;
}

bool sameLine(const TrackLine& a, const TrackLine& b) {
  return a.xA == b.xA && a.xB == b.xB && a.yA == b.yA && a.yB == b.yB;
}
