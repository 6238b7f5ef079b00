#pragma once
// A double as an integer for drawing: truncated toward zero, held to the integer's range, 0
// for NaN. Never the undefined conversion of a value the integer cannot hold.

#include <cmath>
#include <limits>

namespace kartivo {

template <typename Integer>
Integer saturatingCast(double value) {
  if (std::isnan(value)) return 0;
  constexpr Integer Low = std::numeric_limits<Integer>::min();
  constexpr Integer High = std::numeric_limits<Integer>::max();
  // Both bounds are powers of two (or one less), exact as doubles once past the top.
  if (value <= static_cast<double>(Low)) return Low;
  if (value >= static_cast<double>(High)) return High;
  return static_cast<Integer>(value);
}

}  // namespace kartivo
