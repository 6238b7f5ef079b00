#pragma once
// Line 1 of a results file: the two timing lines. The timing screen writes the 8 planar
// fields; the track dialog writes 20, the planar fields followed by the latitude,
// longitude and altitude they came from. Readers take fields 1-8 and, when all 20 are
// there, the definition.
//
//   1-4   start line xA;yA;xB;yB          (planar metres)
//   5-8   finish line xA;yA;xB;yB
//   9-14  start end A lat;lon;altitude;  end B lat;lon;altitude (the same altitude twice)
//   15-20 finish end A lat;lon;altitude; end B lat;lon;altitude
// Each field "%f" (six decimals, '.' whatever the locale), CR LF. Without a separate
// finish line the finish fields repeat the start fields; undefined lines are zeros.

#include <optional>
#include <string>
#include <string_view>

#include "geometry/geometry.h"

// The results file of a track name, which is also its circuit file.
inline constexpr const char* ResultsFileSuffix = ".resultat.txt";

// folder + track name + ".resultat.txt".
std::string resultsFilePath(const std::string& folder, const std::string& trackName);

struct GeodeticLine {
  double latitudeA = 0, longitudeA = 0;
  double latitudeB = 0, longitudeB = 0;
  double altitude = 0;
  bool operator==(const GeodeticLine&) const = default;
};

struct TrackDefinition {
  GeodeticLine start;
  std::optional<GeodeticLine> finish;  // none: the finish line is the start line
  bool operator==(const TrackDefinition&) const = default;
};

// The lines of line 1 in the plane.
struct TrackLines {
  TrackLine start, finish;
  std::optional<TrackDefinition> definition;  // when line 1 has all 20 fields
  bool operator==(const TrackLines&) const = default;
};

// The planar line of a geodetic one: ends A and B through geodeticToPlanar.
TrackLine planarLine(const GeodeticLine& line);

// Line 1 with its CR LF: the 8 planar fields, and the 12 of the definition when there is one.
std::string linesRecord(const TrackLine& start, const TrackLine& finish,
                        const std::optional<TrackDefinition>& definition = std::nullopt);

// The 20-field line 1, with its CR LF.
std::string trackFileLine(const TrackDefinition& track);

// Reads line 1 (fields 1-8, and the definition when fields 9-20 are there too); missing
// or empty fields are 0.
TrackLines parseTrackFileLine(std::string_view line);

// Whether line 1 starts with the eight planar fields, each a finite number and nothing else.
// A line cut short, or one of text or NaN, times nothing right and is refused by its readers.
bool isLinesRecord(std::string_view line);
