#pragma once
// The circuit recognised by itself: among the track (results) files of the data folder, the
// one whose start line lies nearest the car, within 2 km; of layouts sharing that start line,
// the one whose length is nearest the first completed lap. Standard library only.

#include <optional>
#include <string>
#include <vector>

#include "track/circuit_line.h"

inline constexpr double CircuitSearchMetres = 2000;
// Two start lines whose centres lie this close are one line shared by several layouts.
inline constexpr double SharedStartMetres = 25;

struct KnownCircuit {
  std::string name;  // the file name without ".resultat.txt"
  std::string path;
  double startLatitude = 0, startLongitude = 0;  // the start line's centre
  std::optional<double> lengthMetres;            // the median distance of its laps, when it has any
};

// The folder's track files with a usable start line (the 20-field line 1, or the planar one
// brought back to the Earth), sorted by name. Empty when the folder cannot be read.
std::vector<KnownCircuit> knownCircuits(const std::string& folder);

// The circuits whose start line lies within CircuitSearchMetres of the position: the nearest
// first, then the other layouts sharing its start line; empty when none is near.
std::vector<KnownCircuit> circuitsNear(const std::vector<KnownCircuit>& circuits, double latitude, double longitude);

// Of the layouts sharing a start line, the one whose length is nearest the lap (the first of
// them when none has a length); nullopt when there is none.
std::optional<KnownCircuit> layoutForLap(const std::vector<KnownCircuit>& layouts, double lapMetres);
