#include "timing/timing_sample.h"

#include <cmath>

#include "common/numtext.h"

namespace {
double sixDecimals(double value) { return kartivo::textToDouble(kartivo::formatFixed(value, 6).c_str()); }
}  // namespace

TimingSample timingSampleOf(const GpsFix& fix) {
  TimingSample s;
  s.latitude = sixDecimals(fix.latitude);
  s.longitude = sixDecimals(fix.longitude);
  s.altitude = sixDecimals(fix.altitude);
  s.planar = geodeticToPlanar(s.latitude, s.longitude, s.altitude);
  s.timeOfDay = ggaTimeOfDay(fix);
  s.speedKmh = speedKmh(fix);
  s.satellitesUsed = fix.satellitesUsed;
  return s;
}

bool isUsableSample(const TimingSample& sample, bool checkSignal) {
  constexpr int MinimumSatellites = 4;
  // A damaged sentence may carry any number: nothing that is not finite enters a path.
  if (!std::isfinite(sample.latitude) || !std::isfinite(sample.longitude) || !std::isfinite(sample.altitude))
    return false;
  const bool positionReceived = sample.latitude != 0 || sample.longitude != 0 || sample.altitude != 0;
  return sample.satellitesUsed > MinimumSatellites || (!checkSignal && positionReceived);
}

std::string sampleCoordinateText(double metres) { return kartivo::formatFixed(metres, 6); }

std::string sampleSpeedText(double kmh) { return kartivo::formatFixed(kmh, 2); }
