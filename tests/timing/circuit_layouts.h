#pragma once
// Track files made from the bundled circuit: its start line moved some metres north (or
// east), with a stored lap of a given length; decoys far away, layouts sharing its line.

#include <cmath>
#include <string>
#include <vector>

#include "support/files.h"
#include "timing/results_file.h"

namespace timingtest {

inline const std::string& genetsTrack() {
  static const std::string s = testsupport::readFile(KARTIVO_SOURCE_DIR "/samples/genets.resultat.txt");
  return s;
}

// NAME.resultat.txt in `folder`: the bundled circuit's lines moved north by `metres` (east
// with `east`), with one stored lap of `lapMetres` when given. False without the circuit.
inline bool writeLayout(const std::string& folder, const std::string& name, double metres, double lapMetres = 0,
                        bool east = false) {
  const ResultsFile genets = parseResultsFile(genetsTrack());
  if (!genets.lines.definition) return false;
  TrackDefinition d = *genets.lines.definition;
  const double degrees = metres / 111195.0;
  const double lon = degrees / std::cos(d.start.latitudeA * 3.14159265358979323846 / 180);
  for (GeodeticLine* l : {&d.start, d.finish ? &*d.finish : nullptr}) {
    if (!l) continue;
    if (east) {
      l->longitudeA += lon;
      l->longitudeB += lon;
    } else {
      l->latitudeA += degrees;
      l->latitudeB += degrees;
    }
  }
  std::vector<LapRow> rows;
  if (lapMetres > 0) {
    LapResult lap;
    lap.number = 1;
    lap.hundredths = 6000;
    lap.metres = lapMetres;
    rows.push_back(lapRowOf(lap));
  }
  const TrackLine start = planarLine(d.start), finish = d.finish ? planarLine(*d.finish) : start;
  testsupport::writeFile(folder + name + ResultsFileSuffix, formatResultsFile(start, finish, rows, nullptr, d));
  return true;
}

}  // namespace timingtest
