#include "timing/lap_bound.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr double Pi = 3.14159265358979323846;
constexpr double KmhToMetresPerSecond = 1 / 3.6;
}  // namespace

double crossingVariance(const FixQuality& older, const FixQuality& newer, double dtSeconds, double fraction) {
  using namespace lap_bound;
  const double v1 = older.speedKmh * KmhToMetresPerSecond;
  const double v2 = newer.speedKmh * KmhToMetresPerSecond;
  const double v = std::fmax(v1 + (v2 - v1) * fraction, MinimumSpeed);
  // The receiver's figure at the newer fix, else at the older one; HDOP 0 is no figure.
  const auto usable = [](const std::optional<double>& h) { return h && *h > 0; };
  const double hdop = usable(newer.hdop) ? *newer.hdop : usable(older.hdop) ? *older.hdop : MissingHdop;
  double variance = std::pow(R / v, 2) + std::pow(A * std::fabs(v2 - v1) * dtSeconds / v, 2) + std::pow(K * hdop / v, 2);
  if (older.courseDegrees && newer.courseDegrees && std::isfinite(*older.courseDegrees) &&
      std::isfinite(*newer.courseDegrees)) {
    double turn = std::fmod(std::fabs(*newer.courseDegrees - *older.courseDegrees), 360.0);
    if (turn > 180) turn = 360 - turn;
    variance += std::pow(B * (turn * Pi / 180) * dtSeconds, 2);
  }
  return variance;
}

int lapBoundHundredths(double startVariance, double endVariance) {
  const double sigma = std::sqrt(startVariance + endVariance + lap_bound::Q * lap_bound::Q);
  // Rounded up; a hair below a whole hundredth (floating error) does not round up to the next.
  return static_cast<int>(std::ceil(200 * sigma - 1e-9));
}

std::string lapBoundText(int hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "+/-%d.%02d", hundredths / 100, hundredths % 100);
  return text;
}
