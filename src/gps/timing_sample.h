#pragma once
// One GPS fix as the screens record it, and the rule that tells whether it is worth
// recording. The timing screen, the performance screen and the viewer keep recorded
// positions to six decimals and speeds to two, as the files write them, and tell a repeated
// sample by those figures.

#include <cstdint>
#include <optional>
#include <string>

#include "geometry/geometry.h"
#include "gps/gps_fix.h"

// Latitude, longitude and altitude are kept as the trajectory log writes them (six
// decimals), so a recording read back gives the very same samples.
struct TimingSample {
  double latitude = 0;  // degrees (GGA)
  double longitude = 0;
  double altitude = 0;          // metres
  PlanarPosition planar;        // of latitude, longitude and altitude
  std::uint32_t timeOfDay = 0;  // UTC hundredths of the GGA position
  double speedKmh = 0;          // RMC
  int satellitesUsed = 0;       // GSA
  // What the lap time's bound needs; none when the receiver did not say (and in a recording
  // read back: the trajectory log keeps neither).
  std::optional<double> courseDegrees;  // RMC
  std::optional<double> hdop;           // GGA
};

// What a car on the Earth can give; readers of sentences and files refuse anything beyond.
inline constexpr double MaxSpeedKmh = 1000;
inline constexpr double MaxAltitudeMetres = 100000;  // below: as deep as any road goes
inline constexpr double MinAltitudeMetres = -1000;
inline constexpr double MaxPlanarMetres = 7000000;  // |X|, |Y| of geodeticToPlanar
// Degrees within [-90, 90] and [-180, 180], metres within the altitudes above.
bool isOnEarth(double latitude, double longitude, double altitude);
// km/h within [0, MaxSpeedKmh].
bool isCarSpeed(double kmh);
// Planar X and Y within MaxPlanarMetres of the Earth's centre on each axis.
bool isPlanarOnEarth(double x, double y);

// The latest fix of a parser as a sample.
TimingSample timingSampleOf(const GpsFix& fix);

// Usable: a position on the Earth (isOnEarth: "nan" or 95 degrees from a damaged
// sentence never is), a car's speed, and more than 4 satellites in use or, with the signal
// check off, a position received (the fix before any GGA, at 0, 0, 0, never is), in either
// hemisphere.
bool isUsableSample(const TimingSample& sample, bool checkSignal);

// The text a recorded coordinate is kept as: "%f".
std::string sampleCoordinateText(double metres);

// A coordinate's six-decimal text (sampleCoordinateText) as what it writes, without making
// it: the sign and the whole number of millionths, equal exactly when the texts are. Only a
// text that is no plain number of at most 15 digits (nan, inf, beyond a billion metres) is
// kept as `text`.
struct SampleCoordinate {
  bool negative = false;
  std::int64_t millionths = 0;
  std::string text;
  // The number the text reads back as.
  double value() const;
  bool operator==(const SampleCoordinate&) const = default;
};
SampleCoordinate sampleCoordinate(double metres);
