#pragma once
// How exact a GPS lap time is: a +/- figure at 95 % from what the timer knows at the two
// crossings of a lap.
//
// Per crossing the variance of its instant, in s^2, is
//   (R/v)^2 + (A*|v2-v1|*dt/v)^2 + (B*dpsi*dt)^2 + (K*HDOP/v)^2
// with v the speed at the line (m/s, interpolated between the two fixes' RMC speeds v1 and
// v2), dt the fix interval (s), dpsi the course change between the two fixes (radians) and
// HDOP from GGA. Per lap sigma = sqrt(var_start + var_end + Q^2), shown as +/-2 sigma
// rounded up to the hundredth.
//
// The constants were fitted on real sessions (against a second receiver and a timing loop)
// and on simulated ones (1, 5 and 10 Hz, 1 m of position noise):
//   R  0.021 m   the position resolution along the path
//   A  0.059     the interpolation error from a speed change within the fix interval
//   B  0.0071 s  the interpolation error from a course change within the fix interval
//   K  0.88 m    the position error per unit of HDOP
//   Q  0.0041 s  the hundredth cells the crossing instants are kept in
// A fix without HDOP counts as HDOP 2; without a course (RMC's field empty, or a recording
// read back from the log) the course term is left out.

#include <optional>
#include <string>

namespace lap_bound {

inline constexpr double R = 0.021;
inline constexpr double A = 0.059;
inline constexpr double B = 0.0071;
inline constexpr double K = 0.88;
inline constexpr double Q = 0.0041;
inline constexpr double MissingHdop = 2.0;
// A car all but stopped on the line: the speed used is never below this (m/s).
inline constexpr double MinimumSpeed = 1.0;

}  // namespace lap_bound

// What the timer keeps of each recorded fix for the bound.
struct FixQuality {
  double speedKmh = 0;                  // RMC
  std::optional<double> courseDegrees;  // RMC; none when not received
  std::optional<double> hdop;           // GGA; none when not received
};

// The variance (s^2) of a crossing instant between fixes `older` and `newer`, `dtSeconds`
// apart, crossed at `fraction` (0 at older, 1 at newer) of the way.
double crossingVariance(const FixQuality& older, const FixQuality& newer, double dtSeconds, double fraction);

// The lap's +/- figure at 95 % in hundredths, rounded up: from the variances of its start
// and end crossings.
int lapBoundHundredths(double startVariance, double endVariance);

// "+/-0.05": the bound as a cell.
std::string lapBoundText(int hundredths);
