#pragma once
// A simulated session written out on its own clock.

#include <functional>
#include <string>

#include "gpssim/output.h"
#include "gpssim/simulator.h"

namespace gpssim {

// Writes every remaining fix of `sim` through `out`, each fix's sentences in one write at
// the fix's time. `onCrossing` hears of each crossing once the first fix at or after it
// is written (any left at the end, after the last fix).
bool streamSession(CGpsSimulator& sim, PacedWriter& out, const std::function<void(const Crossing&)>& onCrossing,
                   std::string& error);

}  // namespace gpssim
