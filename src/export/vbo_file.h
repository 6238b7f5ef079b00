#pragma once
// VBO files of other loggers read as recordings (the layout Racelogic publishes: sections
// in brackets, [column names] then space-separated [data]). Standard library only.
//
// Columns used: sats, time (UTC HHMMSS.SS), lat, long, velocity, heading, height; others are
// ignored. Latitude and longitude are in minutes, north and west positive; a file whose
// values all lie within +-90 and +-180 has them in degrees, east positive. Velocity is km/h
// unless the [header] says knots. [laptiming] gates ("Start", "Finish", "Split", four
// numbers) are taken in whichever order and unit puts the start nearest the first sample.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "track/circuit_line.h"

namespace kartivo::exporting {

inline constexpr const char* VboFileSuffix = ".vbo";

struct VboSample {
  std::uint32_t hundredths = 0;  // UTC since midnight
  double latitude = 0, longitude = 0;  // degrees, east positive
  double speedKmh = 0, heading = 0, height = 0;
  int satellites = 0;
};

struct VboFile {
  std::vector<VboSample> samples;
  std::optional<GeodeticLine> start, finish;
  std::vector<GeodeticLine> splits;
  std::optional<std::int64_t> day;  // the "File created on" date, days since 1970-01-01
};

// The file begins like a VBO ("File created" or a "[header]" section before any data).
bool looksLikeVbo(std::string_view bytes);
// nullopt (and why) when the file has no [column names] with time, lat and long, or no sample.
std::optional<VboFile> parseVbo(std::string_view bytes, std::string& error);

// The samples as an NMEA session (GGA then RMC per sample), as a receiver gives them.
std::string vboAsNmea(const VboFile& file);
// The samples as the fix records of a trajectory log (no line record), CR LF.
std::string vboAsTrajectoryLog(const VboFile& file);
// The gates as a track: line 1 of a results file (20 fields), or empty without a start gate.
std::string vboTrackFile(const VboFile& file);

}  // namespace kartivo::exporting

namespace kartivo::exporting {

// A VBO file read whole; nullopt (and why) when it cannot be opened or is no VBO.
std::optional<VboFile> readVboFile(const std::string& path, std::string& error);

}  // namespace kartivo::exporting
