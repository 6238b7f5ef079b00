/*
 * Copies a circuit's start line, with one altitude for both ends, into a track definition.
 */
#include "gpssim/track.h"

namespace gpssim {

TrackDefinition trackDefinition(const Circuit& circuit, double altitude) {
  GeoPoint a, b;
  startLine(circuit, a, b);
  TrackDefinition track;
  track.start = {a.latitude, a.longitude, b.latitude, b.longitude, altitude};
  return track;
}

}  // namespace gpssim
