/*
 * Builds a list of circuits from the results files of a folder, then narrows it in two steps: by
 * the car's position to one start line, and by a lap's distance to one layout. The functions share
 * no state; each takes the list the one before returned. The name order set by the first decides
 * ties and fallbacks in the later ones.
 */
#include "timing/circuit_finder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "geometry/geometry.h"
#include "timing/results_file.h"

namespace {

// Haversine great-circle distance: 0.001 degree of latitude gives about 111 m. Rounding can push
// the root just above 1 for opposite points, where asin would return NaN, hence the min.
double groundMetres(double lat1, double lon1, double lat2, double lon2) {
  const double radians = 3.14159265358979323846 / 180;
  const double a = std::pow(std::sin((lat2 - lat1) * radians / 2), 2) +
                   std::cos(lat1 * radians) * std::cos(lat2 * radians) * std::pow(std::sin((lon2 - lon1) * radians / 2), 2);
  return 2 * 6371000.0 * std::asin(std::min(1.0, std::sqrt(a)));
}

}  // namespace

std::vector<KnownCircuit> knownCircuits(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string suffix = ResultsFileSuffix;
  std::vector<KnownCircuit> out;
  std::error_code error;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
  if (error) return out;
  for (const fs::directory_entry& entry : it) {
    std::error_code ignored;
    const std::string file = entry.path().filename().string();
    // The size test comes first because the subtraction below it would wrap for a shorter name;
    // "<=" also drops a file named by the suffix alone, which would leave an empty circuit name.
    if (!entry.is_regular_file(ignored) || file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const auto results = readResultsFile(entry.path().string());
    if (!results || !results->hasLines || results->lines.start.isUndefined()) continue;
    KnownCircuit c;
    c.name = file.substr(0, file.size() - suffix.size());
    c.path = entry.path().string();
    if (const auto& d = results->lines.definition) {
      c.startLatitude = (d->start.latitudeA + d->start.latitudeB) / 2;
      c.startLongitude = (d->start.longitudeA + d->start.longitudeB) / 2;
    } else {
      // Planar only: the hemisphere is not known, the north is taken; the height unknown,
      // the position is within some 100 m, enough to find the circuit.
      const TrackLine& s = results->lines.start;
      if (!planarToGeodetic((s.xA + s.xB) / 2, (s.yA + s.yB) / 2, 0, true, c.startLatitude, c.startLongitude)) continue;
    }
    std::vector<double> metres;
    // Laps without a positive distance would pull the median down. With none left, lengthMetres
    // stays unset.
    for (const LapRow& row : results->laps)
      if (row.lap.metres > 0) metres.push_back(row.lap.metres);
    if (!metres.empty()) {
      std::sort(metres.begin(), metres.end());
      // The upper middle for an even count: 980, 1000, 1010 and 1500 give 1010, so one odd lap
      // hardly matters.
      c.lengthMetres = metres[metres.size() / 2];
    }
    out.push_back(std::move(c));
  }
  // Directory order is unspecified; sorting makes the results repeatable.
  std::sort(out.begin(), out.end(), [](const KnownCircuit& a, const KnownCircuit& b) { return a.name < b.name; });
  return out;
}

std::vector<KnownCircuit> circuitsNear(const std::vector<KnownCircuit>& circuits, double latitude, double longitude) {
  const KnownCircuit* nearest = nullptr;
  double best = CircuitSearchMetres;
  for (const KnownCircuit& c : circuits) {
    const double d = groundMetres(latitude, longitude, c.startLatitude, c.startLongitude);
    // Starting from the limit, this accepts exactly 2000 m, and the later of two equal distances
    // wins.
    if (d <= best) {
      best = d;
      nearest = &c;
    }
  }
  std::vector<KnownCircuit> out;
  if (!nearest) return out;
  out.push_back(*nearest);
  // Measured from the nearest start line, not from the car: with the nearest at 1990 m, a layout
  // at 2010 m still joins. The pointer test keeps the nearest, at distance 0 from itself, from
  // being added twice.
  for (const KnownCircuit& c : circuits)
    if (&c != nearest &&
        groundMetres(nearest->startLatitude, nearest->startLongitude, c.startLatitude, c.startLongitude) <= SharedStartMetres)
      out.push_back(c);
  return out;
}

std::optional<KnownCircuit> layoutForLap(const std::vector<KnownCircuit>& layouts, double lapMetres) {
  if (layouts.empty()) return std::nullopt;
  const KnownCircuit* best = &layouts.front();
  double closest = INFINITY;
  for (const KnownCircuit& c : layouts) {
    if (!c.lengthMetres) continue;
    const double d = std::fabs(*c.lengthMetres - lapMetres);
    // For a lap of 1090 m, lengths 1000 and 1200 differ by 90 and 110, so the first is taken.
    // Equal differences keep the earlier layout, and no difference is too large to be chosen.
    if (d < closest) {
      closest = d;
      best = &c;
    }
  }
  return *best;
}
