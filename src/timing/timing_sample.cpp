/*
 * Turns a parser's fix into the sample the screens record, decides whether that sample is worth
 * recording, and formats coordinates and speeds as fixed-decimal text.
 */
#include "timing/timing_sample.h"

#include <cmath>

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
  // A damaged sentence may carry any number: nothing that is not finite enters a path.
  if (!std::isfinite(sample.latitude) || !std::isfinite(sample.longitude) || !std::isfinite(sample.altitude))
    return false;
  const bool positionReceived = sample.latitude != 0 || sample.longitude != 0 || sample.altitude != 0;
  // Exactly 4 satellites are not enough, as 4 > 4 is false. With checkSignal off, a single
  // non-zero coordinate will do.
  return sample.satellitesUsed > MinimumSatellites || (!checkSignal && positionReceived);
}

std::string sampleCoordinateText(double metres) { return kartivo::formatFixed(metres, 6); }

std::string sampleSpeedText(double kmh) { return kartivo::formatFixed(kmh, 2); }
