#pragma once
// The circuit (track) file: line 1 of the results file as the track dialog writes it, with
// the two timing lines in the plane and the latitude, longitude and altitude they came from.
//
// Line 1, 20 fields, each "%f" (six decimals, '.' whatever the locale), CR LF:
//   1-4   start line xA;yA;xB;yB          (planar metres, from fields 9-14)
//   5-8   finish line xA;yA;xB;yB         (from fields 15-20)
//   9-14  start end A lat;lon;altitude;  end B lat;lon;altitude (the same altitude twice)
//   15-20 finish end A lat;lon;altitude; end B lat;lon;altitude
// Without a separate finish line the finish fields repeat the start fields. A save of the
// timing screen rewrites line 1 with fields 1-8 only; readers take fields 1-8 and ignore
// the rest.

#include <optional>
#include <string>
#include <string_view>

#include "timing/geometry.h"

struct GeodeticLine {
  double latitudeA = 0, longitudeA = 0;
  double latitudeB = 0, longitudeB = 0;
  double altitude = 0;
  bool operator==(const GeodeticLine&) const = default;
};

struct TrackDefinition {
  GeodeticLine start;
  std::optional<GeodeticLine> finish;  // none: the finish line is the start line
};

// The lines of line 1 in the plane.
struct TrackLines {
  TrackLine start, finish;
  std::optional<TrackDefinition> definition;  // when line 1 has all 20 fields
};

inline constexpr const char* TrackFileSuffix = ".resultat.txt";

// The planar line of a geodetic one: ends A and B through geodeticToPlanar.
TrackLine planarLine(const GeodeticLine& line);

// Line 1 with its CR LF.
std::string trackFileLine(const TrackDefinition& track);

// Reads line 1 (fields 1-8, and the definition when fields 9-20 are there too).
TrackLines parseTrackFileLine(std::string_view line);

// The file of a circuit name: folder + name + ".resultat.txt", the suffix left out when
// the name already holds it.
std::string trackFilePath(const std::string& folder, const std::string& name);

// Creates or replaces the file with line 1 alone. The old file stays whole on failure.
bool writeTrackFile(const std::string& path, const TrackDefinition& track);
// Reads line 1 of a track or results file; nullopt when the file cannot be read.
std::optional<TrackLines> readTrackFile(const std::string& path);
