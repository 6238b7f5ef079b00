#pragma once
// One GPS fix as the screens record it, and the rule that tells whether it is worth
// recording. The timing screen, the performance screen and the viewer keep recorded
// positions as six-decimal texts and speeds as two-decimal texts, and compare consecutive
// samples on those texts.

#include <cstdint>
#include <string>

#include "geometry/geometry.h"
#include "gps/gps_fix.h"

struct TimingSample {
  double latitude = 0;  // degrees (GGA)
  double longitude = 0;
  double altitude = 0;          // metres
  PlanarPosition planar;        // of latitude, longitude and altitude
  std::uint32_t timeOfDay = 0;  // UTC hundredths of the GGA position
  double speedKmh = 0;          // RMC
  int satellitesUsed = 0;       // GSA
};

// The latest fix of a parser as a sample.
TimingSample timingSampleOf(const GpsFix& fix);

// Usable: a finite position, and more than 4 satellites in use or, with the signal check
// off, a position received (the fix before any GGA, at 0, 0, 0, never is), in either
// hemisphere.
bool isUsableSample(const TimingSample& sample, bool checkSignal);

// The texts a recorded sample is kept as: coordinates "%f", speeds "%.2lf".
std::string sampleCoordinateText(double metres);
std::string sampleSpeedText(double kmh);
