#pragma once
// A circle of 100 m radius driven at 20 m/s, 10 fixes a second, from (0, 0) heading east
// (counter-clockwise around (0, 100) in an east-north plane at 47 N, 1 E), so the start line
// goes through the first fix, across the way; the first timed lap begins a circle later. In it the position freezes at 45
// degrees, then one fix lies 10 m behind the line (the segment to it crosses the line against
// the driving direction), and the next is back on the circle at 150 degrees, the segment to
// it passing beyond the line's end. Every lap takes 31.4 s.

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/geometry.h"
#include "gps/timing_sample.h"

namespace timingtest {

// `laps` timed laps.
inline std::vector<TimingSample> jumpBackRun(int laps = 3, bool glitch = true) {
  constexpr double Pi = 3.14159265358979323846;
  constexpr double Radius = 100, Speed = 20, Rate = 10;
  const LocalPlane plane = LocalPlane::at(47.0, 1.0);
  const auto sampleAt = [&](double east, double north, std::uint32_t time) {
    TimingSample s;
    plane.toGeodetic({east, north}, s.latitude, s.longitude);
    s.latitude = std::round(s.latitude * 1e6) / 1e6;
    s.longitude = std::round(s.longitude * 1e6) / 1e6;
    s.altitude = 100;
    s.planar = geodeticToPlanar(s.latitude, s.longitude, s.altitude);
    s.timeOfDay = time;
    s.speedKmh = Speed * 3.6;
    s.satellitesUsed = 8;
    return s;
  };
  const int perLap = static_cast<int>(std::lround(2 * Pi * Radius / Speed * Rate));
  std::vector<TimingSample> out;
  const std::uint32_t start = 36000 * 100;  // 10:00:00
  const int frozenFrom = perLap * 45 / 360, behind = perLap * 149 / 360;
  for (int i = 0; i <= (laps + 1) * perLap + 5; ++i) {
    const int k = i % perLap;
    const bool jumping = glitch && i / perLap == 1 && k >= frozenFrom && k <= behind;
    const std::uint32_t time = start + static_cast<std::uint32_t>(i) * 10;
    if (jumping && k == behind) {
      out.push_back(sampleAt(-10, 5, time));
      continue;
    }
    const double a = 2 * Pi * (jumping ? perLap + frozenFrom : i) / perLap;
    out.push_back(sampleAt(Radius * std::sin(a), Radius - Radius * std::cos(a), time));
  }
  return out;
}

}  // namespace timingtest
