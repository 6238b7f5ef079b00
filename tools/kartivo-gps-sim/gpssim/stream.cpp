/*
 * Writes the simulator's fixes in order and, after each write, reports the crossings reached by
 * then. The index into the crossing list only moves forward.
 */
#include "gpssim/stream.h"

namespace gpssim {

bool streamSession(CGpsSimulator& sim, PacedWriter& out, const std::function<void(const Crossing&)>& onCrossing,
                   std::string& error) {
  const std::vector<Crossing>& crossings = sim.crossings();
  std::size_t reported = 0;
  for (SimFix fix; sim.next(fix);) {
    if (!out.writeAt(fix.seconds, sim.sentences(fix), error)) return false;
    while (reported < crossings.size() && crossings[reported].seconds <= fix.seconds)
      if (onCrossing)
        onCrossing(crossings[reported++]);
      else
        ++reported;
  }
  // With a short run-out the last crossing can fall after the last fix.
  for (; reported < crossings.size(); ++reported)
    if (onCrossing) onCrossing(crossings[reported]);
  return true;
}

}  // namespace gpssim
