#pragma once
// Line 1 of a circuit's results file (name + ".resultat.txt") as the track dialog writes it:
// 20 fields "%f" (six decimals), ';' between them, CR LF at the end:
//   start A X;Y; start B X;Y; finish A X;Y; finish B X;Y (planar, metres);
//   start A lat;lon;alt; start B lat;lon;alt; finish A lat;lon;alt; finish B lat;lon;alt.
// The finish line is the start line (no separate finish line).

#include <string>

#include "gpssim/circuit.h"

namespace gpssim {

std::string trackFileLine(GeoPoint startA, GeoPoint startB, double altitude);

// Writes `text` to `path` through a temporary file beside it, so an old file is replaced
// only by a complete new one.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace gpssim
