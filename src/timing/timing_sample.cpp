#include "timing/timing_sample.h"

#include "common/numtext.h"

TimingSample timingSampleOf(const GpsFix& fix) {
  TimingSample s;
  s.latitude = fix.latitude;
  s.longitude = fix.longitude;
  s.altitude = fix.altitude;
  s.planar = geodeticToPlanar(fix.latitude, fix.longitude, fix.altitude);
  s.timeOfDay = ggaTimeOfDay(fix);
  s.speedKmh = speedKmh(fix);
  s.satellitesUsed = fix.satellitesUsed;
  return s;
}

bool isUsableSample(const TimingSample& sample, bool checkSignal) {
  constexpr int MinimumSatellites = 4;
  return sample.satellitesUsed > MinimumSatellites || (!checkSignal && sample.planar.Z > 0);
}

std::string sampleCoordinateText(double metres) { return kartivo::formatFixed(metres, 6); }

std::string sampleSpeedText(double kmh) { return kartivo::formatFixed(kmh, 2); }
