#pragma once
// The split lines of a circuit: NAME.splits.txt beside its track (results) file, so those
// keep their formats. One line per split, in driving order, at most MaxSplits:
//   latitude A;longitude A;latitude B;longitude B
// each "%f" (six decimals, '.' whatever the locale), CR LF.

#include <string>
#include <vector>

#include "track/circuit_line.h"

inline constexpr const char* SplitsFileSuffix = ".splits.txt";
inline constexpr int MaxSplitLines = 9;

// folder + track name + ".splits.txt".
std::string splitsFilePath(const std::string& folder, const std::string& trackName);
// The splits file beside a track or results file: its ".resultat.txt" suffix (or, failing
// that, its last extension) replaced by ".splits.txt".
std::string splitsPathBeside(const std::string& trackPath);

struct SplitsRead {
  std::vector<GeodeticLine> splits;  // altitude 0: the plane of the laps needs none
  bool exists = false;               // the file is there (an absent one is no split)
  std::string error;                 // why it could not be read or a line was refused
};

// Reads the file. A missing file gives no split and no error; a line that is not four
// finite coordinates (latitude within +-90, longitude within +-180) or a tenth line is an
// error naming the file and the line, and no split is used.
SplitsRead readSplitsFile(const std::string& path);
// The file's whole content.
std::string formatSplitsFile(const std::vector<GeodeticLine>& splits);
// Creates or replaces the file (written whole, then renamed); no split removes the file.
bool writeSplitsFile(const std::string& path, const std::vector<GeodeticLine>& splits);

// A split across the way driven at a position, perpendicular to the heading (degrees true,
// clockwise from north), 20 m to each side.
void splitAcrossHeading(double latitude, double longitude, double headingDegrees, GeodeticLine& split);

// A split across the path at `through`, perpendicular to the way from `before` to it,
// 20 m to each side, where the lap timer places the start line (empty when the two points
// are the same).
bool splitAcross(double latitudeBefore, double longitudeBefore, double latitude, double longitude,
                 GeodeticLine& split);
