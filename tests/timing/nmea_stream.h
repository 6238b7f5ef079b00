#pragma once
// NMEA streams with known timing for the timing tests and benchmarks: a vehicle on a path
// given as metres east and north of a centre, reported every 1/rate s as GGA, GSA and RMC
// sentences (with checksums), times to the tenth of a second as receivers send them.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/nmea_sentence.h"

namespace nmeatest {

struct Local {
  double east = 0;
  double north = 0;
};

struct StreamOptions {
  double latitude = 47.0;  // centre of the local plane
  double longitude = 1.5;
  double altitude = 100.0;
  int rateHz = 1;
  std::uint32_t startTenths = 10 * 36000;  // time of day of the first fix
  int satellites = 8;                      // in use (GSA)
  bool withGsa = true;
};

// Metres per degree of latitude on a sphere of radius 6378137 m.
inline constexpr double MetresPerDegree = 6378137.0 * 3.14159265358979323846 / 180.0;

struct Geo {
  double latitude, longitude;
};

inline Geo toGeo(const StreamOptions& o, Local p) {
  return {o.latitude + p.north / MetresPerDegree,
          o.longitude + p.east / (MetresPerDegree * std::cos(o.latitude * 3.14159265358979323846 / 180.0))};
}

inline std::string nmeaAngle(double degrees, int degreeDigits, char positive, char negative) {
  const char hemisphere = degrees < 0 ? negative : positive;
  degrees = std::fabs(degrees);
  int whole = static_cast<int>(degrees);
  double minutes = (degrees - whole) * 60.0;
  if (minutes >= 59.9999995) {
    minutes = 0;
    ++whole;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%0*d%09.6f,%c", degreeDigits, whole, minutes, hemisphere);
  return text;
}

inline std::string nmeaTime(std::uint32_t tenths) {
  tenths %= 864000;
  char text[16];
  std::snprintf(text, sizeof text, "%02u%02u%02u.%u", tenths / 36000, tenths / 600 % 60, tenths / 10 % 60, tenths % 10);
  return text;
}

// The three sentences of one fix.
inline std::string fixSentences(const StreamOptions& o, std::uint32_t tenths, Geo g, double speedKmh) {
  const std::string time = nmeaTime(tenths);
  const std::string lat = nmeaAngle(g.latitude, 2, 'N', 'S');
  const std::string lon = nmeaAngle(g.longitude, 3, 'E', 'W');
  char body[200];
  std::snprintf(body, sizeof body, "GPGGA,%s,%s,%s,1,%02d,0.9,%.1f,M,48.0,M,,", time.c_str(), lat.c_str(), lon.c_str(),
                o.satellites, o.altitude);
  std::string s = testsupport::nmeaSentence(body);
  if (o.withGsa) {
    std::string gsa = "GPGSA,A,3";
    for (int i = 0; i < 12; ++i) {
      char prn[8];
      if (i < o.satellites) {
        std::snprintf(prn, sizeof prn, ",%02d", i + 1);
      } else {
        std::snprintf(prn, sizeof prn, ",");
      }
      gsa += prn;
    }
    gsa += ",1.8,0.9,1.5";
    s += testsupport::nmeaSentence(gsa);
  }
  std::snprintf(body, sizeof body, "GPRMC,%s,A,%s,%s,%.3f,90.0,221226,,,A", time.c_str(), lat.c_str(), lon.c_str(),
                speedKmh / 1.852);
  s += testsupport::nmeaSentence(body);
  return s;
}

// Fixes from t = 0 to `seconds` (inclusive) along `path` (seconds -> metres), speed from
// `speed` (seconds -> km/h).
inline std::string pathStream(const StreamOptions& o, double seconds, const std::function<Local(double)>& path,
                              const std::function<double(double)>& speedKmh) {
  std::string s;
  const long count = static_cast<long>(std::floor(seconds * o.rateHz + 1e-9));
  const int tenthsPerFix = 10 / o.rateHz;
  for (long i = 0; i <= count; ++i) {
    const double t = static_cast<double>(i) / o.rateHz;
    s += fixSentences(o, o.startTenths + static_cast<std::uint32_t>(i * tenthsPerFix), toGeo(o, path(t)), speedKmh(t));
  }
  return s;
}

// Laps of a circle of `radius` metres, driven counter-clockwise from its east point, with
// the angle a piecewise-linear function of time: the vehicle covers half a lap (pi) in each
// of `halfLapSeconds` in turn.
struct CircleRun {
  double radius = 100.0;
  std::vector<double> halfLapSeconds;

  double duration() const {
    double d = 0;
    for (double h : halfLapSeconds) d += h;
    return d;
  }
  std::size_t segment(double t, double& startTime) const {
    startTime = 0;
    for (std::size_t i = 0; i < halfLapSeconds.size(); ++i) {
      if (t < startTime + halfLapSeconds[i] || i + 1 == halfLapSeconds.size()) return i;
      startTime += halfLapSeconds[i];
    }
    return 0;
  }
  double angle(double t) const {
    double start;
    const std::size_t i = segment(t, start);
    return 3.14159265358979323846 * (static_cast<double>(i) + (t - start) / halfLapSeconds[i]);
  }
  double speedKmh(double t) const {
    double start;
    const std::size_t i = segment(t, start);
    return 3.14159265358979323846 * radius / halfLapSeconds[i] * 3.6;
  }
  Local position(double t) const {
    const double a = angle(t);
    return {radius * std::cos(a), radius * std::sin(a)};
  }
  std::string stream(const StreamOptions& o) const {
    return pathStream(
        o, duration(), [this](double t) { return position(t); }, [this](double t) { return speedKmh(t); });
  }
};

// Crossing times 60.055, 121.335, 181.575, 243.575 and 302.165 s of the east point, so laps of
// 61.28, 60.24, 62.00 and 58.59 s; the speed changes only on the far side of the circle.
// Every crossing falls between two tenths, so no fix lies on the start line.
inline CircleRun fourLapRun() {
  CircleRun run;
  run.halfLapSeconds = {30.0, 30.055, 30.055, 31.225, 31.225, 29.015, 29.015, 32.985, 32.985, 25.605, 25.605};
  return run;
}

}  // namespace nmeatest
