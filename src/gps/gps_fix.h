#pragma once
#include <cstdint>
#include <tuple>

// The latest values decoded from the GGA, GSA and RMC sentences (of any decoded talker).
// Each group is written only by its own sentence and never cleared by another one, but for
// satellitesUsed, which GGA sets while no GSA has been seen (receivers that send none).
// Position and time of a sample come from GGA, speed from RMC, satellites in use from GSA;
// a new fix shows as a change of rmcCount. The parser hands on each RMC's fix as its own
// value (CNmeaParser::epochFix), which takes the RMC position when it is newer than GGA's.
struct GpsFix {
  // GGA
  std::uint8_t ggaHour = 0;
  std::uint8_t ggaMinute = 0;
  std::uint8_t ggaSecond = 0;
  std::uint8_t ggaHundredths = 0;  // the first two decimals of the seconds
  double latitude = 0;             // degrees, north positive
  double longitude = 0;            // degrees, east positive
  std::uint8_t fixQuality = 0;
  std::uint8_t ggaSatellites = 0;
  double hdop = 0;
  double altitude = 0;  // metres
  std::int32_t ggaCount = 0;

  // GSA
  char gsaMode = 'M';
  std::uint8_t fixType = 1;             // 1 no fix, 2 2D, 3 3D
  std::uint16_t satellitePrn[12] = {};  // channels of the last GSA
  std::uint16_t satellitesUsed = 0;     // channels with a PRN, summed over consecutive GSA
  double pdop = 0;
  double gsaHdop = 0;
  double vdop = 0;
  std::int32_t gsaCount = 0;

  // RMC
  std::uint8_t rmcHour = 0;
  std::uint8_t rmcMinute = 0;
  std::uint8_t rmcSecond = 0;
  std::uint8_t rmcHundredths = 0;  // the first two decimals of the seconds
  bool rmcHasPosition = false;     // the last RMC carried both its latitude and longitude
  char status = 'V';  // 'A' valid, 'V' void
  double rmcLatitude = 0;
  double rmcLongitude = 0;
  double speedKnots = 0;  // as received; km/h = knots * 1.852
  double course = 0;         // degrees true; 0 when the field was empty
  bool rmcHasCourse = false;  // the last RMC carried its course
  std::uint8_t day = 1;
  std::uint8_t month = 1;
  std::uint16_t year = 2000;
  double magneticVariation = 0;  // west negative
  std::int32_t rmcCount = 0;

  bool operator==(const GpsFix&) const = default;

  // Every field, in declaration order: for comparisons that must see NaN bits (the fuzzer)
  // without listing the fields again.
  auto fields() const {
    return std::tie(ggaHour, ggaMinute, ggaSecond, ggaHundredths, latitude, longitude, fixQuality, ggaSatellites, hdop,
                    altitude, ggaCount, gsaMode, fixType, satellitePrn, satellitesUsed, pdop, gsaHdop, vdop, gsaCount,
                    rmcHour, rmcMinute, rmcSecond, rmcHundredths, rmcHasPosition, status, rmcLatitude, rmcLongitude,
                    speedKnots, course, rmcHasCourse, day, month, year, magneticVariation, rmcCount);
  }
};

// Speed over ground in km/h from the RMC speed in knots.
inline constexpr double KnotsToKmh = 1.852;
inline double speedKmh(const GpsFix& fix) { return fix.speedKnots * KnotsToKmh; }

// UTC time of day of the GGA position in hundredths of a second since midnight.
inline std::uint32_t ggaTimeOfDay(const GpsFix& fix) {
  return fix.ggaHour * 360000u + fix.ggaMinute * 6000u + fix.ggaSecond * 100u + fix.ggaHundredths;
}

// UTC time of day of the RMC sentence in hundredths of a second since midnight.
inline std::uint32_t rmcTimeOfDay(const GpsFix& fix) {
  return fix.rmcHour * 360000u + fix.rmcMinute * 6000u + fix.rmcSecond * 100u + fix.rmcHundredths;
}
