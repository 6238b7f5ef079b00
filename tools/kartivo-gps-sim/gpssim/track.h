#pragma once
// The circuit as the timing screen knows it: its start line, also used as finish line, in
// the track file of the track subsystem (line 1 of NAME.resultat.txt).

#include "gpssim/circuit.h"
#include "track/track_file.h"

namespace gpssim {

TrackDefinition trackDefinition(const Circuit& circuit, double altitude);

}  // namespace gpssim
