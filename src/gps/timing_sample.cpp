#include "gps/timing_sample.h"

#include <cmath>

#include "common/numtext.h"

namespace {
// What the six-decimal text of `value` reads back as.
double sixDecimals(double value) { return sampleCoordinate(value).value(); }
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

namespace {
// The sign and digits of a plain "-123.456789" of at most 15 digits; false for anything else.
bool plainMillionths(const std::string& text, SampleCoordinate& c) {
  std::size_t i = 0;
  c.negative = !text.empty() && text[0] == '-';
  i += c.negative;
  std::int64_t whole = 0;
  int digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !point) {
      point = true;
    } else if (text[i] >= '0' && text[i] <= '9' && ++digits <= 15) {
      whole = whole * 10 + (text[i] - '0');
    } else {
      return false;
    }
  }
  c.millionths = whole;
  return digits > 0;
}
}  // namespace

SampleCoordinate sampleCoordinate(double metres) {
  SampleCoordinate c;
  if (std::isfinite(metres) && std::fabs(metres) < 1e9) {
    // metres * 1e6 exactly is p + e (|p| < 2^50); r, the nearest whole number to p, is off
    // the nearest to p + e by one at most. Within a thousandth of a half the text decides.
    const double p = metres * 1e6;
    const double e = std::fma(metres, 1e6, -p);
    const double r = std::nearbyint(p);
    const double d = (p - r) + e;
    if (std::fabs(std::fabs(d) - 0.5) > 1e-3) {
      const double n = std::fabs(d < -0.5 ? r - 1 : d > 0.5 ? r + 1 : r);
      c.negative = std::signbit(metres);
      c.millionths = static_cast<std::int64_t>(n);
      return c;
    }
  }
  std::string text = sampleCoordinateText(metres);
  if (!plainMillionths(text, c)) {
    c.negative = false;
    c.millionths = 0;
    c.text = std::move(text);
  }
  return c;
}

double SampleCoordinate::value() const {
  if (!text.empty()) return kartivo::textToDouble(text.c_str(), text.size());
  const double v = static_cast<double>(millionths) / 1e6;
  return negative ? -v : v;
}
