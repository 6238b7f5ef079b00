#pragma once
// What the circuit and the launch simulations share: time over a stretch under an even
// acceleration, and the noise draws.

#include <algorithm>
#include <cmath>
#include <random>

namespace gpssim {

// Seconds to cover s metres from v0 m/s under an even acceleration a (0 for no distance).
inline double timeToCover(double s, double v0, double a) {
  if (s <= 0) return 0;
  const double root = std::sqrt(std::max(0.0, v0 * v0 + 2.0 * a * s));
  const double sum = v0 + root;
  return sum > 0 ? 2.0 * s / sum : 0.0;
}

// A standard normal pair from two full-range draws (Box-Muller), identical on every
// standard library: only the engine's output is fixed by the standard, not its distributions.
inline void normalPair(std::mt19937& rng, double& z0, double& z1) {
  constexpr double Pi = 3.14159265358979323846;
  const double u1 = (static_cast<double>(rng()) + 0.5) / 4294967296.0;
  const double u2 = (static_cast<double>(rng()) + 0.5) / 4294967296.0;
  const double r = std::sqrt(-2.0 * std::log(u1));
  z0 = r * std::cos(2.0 * Pi * u2);
  z1 = r * std::sin(2.0 * Pi * u2);
}

}  // namespace gpssim
