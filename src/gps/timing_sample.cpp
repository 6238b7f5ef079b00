#include "gps/timing_sample.h"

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
  if (fix.rmcHasCourse) s.courseDegrees = fix.course;
  if (fix.ggaCount > 0 && fix.hdop > 0) s.hdop = fix.hdop;
  return s;
}

bool isOnEarth(double latitude, double longitude, double altitude) {
  return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180 &&
         altitude >= MinAltitudeMetres && altitude <= MaxAltitudeMetres;
}

bool isCarSpeed(double kmh) { return kmh >= 0 && kmh <= MaxSpeedKmh; }

bool isPlanarOnEarth(double x, double y) { return std::fabs(x) <= MaxPlanarMetres && std::fabs(y) <= MaxPlanarMetres; }

bool isUsableSample(const TimingSample& sample, bool checkSignal) {
  constexpr int MinimumSatellites = 4;
  // A damaged sentence may carry any number: nothing off the Earth (NaN included) enters a path.
  if (!isOnEarth(sample.latitude, sample.longitude, sample.altitude) || !isCarSpeed(sample.speedKmh)) return false;
  const bool positionReceived = sample.latitude != 0 || sample.longitude != 0 || sample.altitude != 0;
  return sample.satellitesUsed > MinimumSatellites || (!checkSignal && positionReceived);
}

std::string sampleCoordinateText(double metres) { return kartivo::formatFixed(metres, 6); }

std::string sampleSpeedText(double kmh) { return kartivo::formatFixed(kmh, 2); }
