#pragma once
// A straight road for the engine: fixes at a distance along it (metres from its start,
// heading 30 degrees), with a speed and a GGA time, and the ticks that carry them.

#include <cmath>
#include <cstdint>

#include "geometry/geometry.h"
#include "gps/gps_fix.h"
#include "performance/perf_engine.h"

namespace perftest {

inline constexpr double RoadLatitude = 47.2;
inline constexpr double RoadLongitude = -1.55;
inline constexpr std::uint32_t TenOClock = 36000u * 100u;  // 10:00:00.00 UTC

struct Road {
  LocalPlane plane = LocalPlane::at(RoadLatitude, RoadLongitude);
  std::int32_t rmcCount = 0;
  int satellites = 8;

  GpsFix fixAt(double metres, double kmh, std::uint32_t hundredths) {
    constexpr double Heading = 30.0 * 3.14159265358979323846 / 180.0;
    GpsFix f;
    plane.toGeodetic({metres * std::sin(Heading), metres * std::cos(Heading)}, f.latitude, f.longitude);
    f.altitude = 100;
    f.satellitesUsed = static_cast<std::uint16_t>(satellites);
    f.speedKnots = kmh / KnotsToKmh;
    const std::uint32_t h = hundredths % 8640000u;
    f.ggaHour = static_cast<std::uint8_t>(h / 360000);
    f.ggaMinute = static_cast<std::uint8_t>(h / 6000 % 60);
    f.ggaSecond = static_cast<std::uint8_t>(h / 100 % 60);
    f.ggaHundredths = static_cast<std::uint8_t>(h % 100 / 10 * 10);
    f.rmcCount = ++rmcCount;
    return f;
  }
};

// The engine fed tick by tick on the road, GPS speed unless obd is set; the device clock
// follows the fix time.
struct Drive {
  PerfEngine engine;
  Road road;
  bool checkSignal = true;
  bool obd = false;

  PerfEvents tick(double metres, double kmh, std::uint32_t hundredths) {
    PerfTickInput in;
    in.fix = road.fixAt(metres, obd ? 0.0 : kmh, hundredths);
    in.fixTime = hundredths % 8640000u;
    in.checkSignal = checkSignal;
    in.obdSpeedActive = obd;
    in.obdSpeedKmh = kmh;
    in.deviceUtcTime = hundredths % 8640000u;
    in.deviceSeconds = 1'000'000u + hundredths / 100u;
    return engine.processTick(in);
  }
  // Go at the device second of `hundredths`.
  void go(PerfTest test, std::uint32_t hundredths) {
    engine.testKind = test;
    engine.arm(1'000'000u + hundredths / 100u);
  }
};

// A sample placed directly on the ground (metres east, north), for the interpolations.
inline PerfSample sampleAt(double north, double kmh, std::uint32_t hundredths) {
  PerfSample s;
  s.ground = {0, north};
  s.speed = kmh;
  s.timeOfDay = hundredths;
  return s;
}

}  // namespace perftest
