#pragma once
// The performance result files: one per test and track name, PROGRAM_FOLDER + NAME + suffix
//   .0-100kmh.txt  .0-200kmh.txt  .400m.txt  .1000m.txt  .rel.txt
// Tests 0 to 3 start with a header line "%ld;%.0lf": the result time in hundredths, then
// the distance in metres (0-100, 0-200) or the highest speed in km/h (400 m, 1000 m);
// a run with notes adds ";%ld;%.2f;%d": the reaction in hundredths, the slope in percent
// (each empty when unknown) and 1 when timed with rollout. Readers of the first two
// fields read such a header as before.
// The .rel.txt file has no header. Then one line per sample:
//   X;Y;km/h;seconds        "%f;%f;%f;%.2f"   e.g. 4470351.060226;-121984.302102;57.340000;37815.34
// planar X and Y (geodeticToPlanar), the speed, and the UTC time in seconds with its
// hundredths (a reader that takes whole seconds still reads its whole seconds; after a
// midnight inside the run the seconds go on past 86400). Lines end with CR LF.
//
// Reading: files with whole seconds load as well; line ends and long lines as
// text_records.h reads them; blank lines and samples no car on the Earth gives (planar X or
// Y beyond 7,000 km, a speed beyond 1,000 km/h or below 0, a time outside two days, NaN)
// are skipped; missing or malformed fields read as 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "performance/perf_engine.h"

// ".0-100kmh.txt" ... ".rel.txt"
const char* perfFileSuffix(PerfTest test);

struct PerfFile {
  std::optional<std::int32_t> resultTime;  // the header, tests 0 to 3; none when absent
  double resultFigure = 0;                 // metres or km/h of the header
  PerfRunNotes notes;                      // its further fields
  std::vector<PerfSample> samples;         // ground positions not filled
  bool operator==(const PerfFile&) const = default;
};

// The whole file of a run of `test`: header (tests 0 to 3) and sample lines.
std::string formatPerfFile(PerfTest test, std::int32_t resultTime, double resultFigure,
                           const std::vector<PerfSample>& samples, const PerfRunNotes& notes = {});
std::string perfSampleLine(const PerfSample& sample);

PerfFile parsePerfFile(PerfTest test, std::string_view bytes);
// nullopt when the file cannot be opened.
std::optional<PerfFile> readPerfFile(PerfTest test, const std::string& path);

// The engine's run as its test's file: written to a temporary file and renamed over the old
// one only once complete. False (nothing changed) when it cannot be written.
bool savePerfRun(const PerfEngine& engine, const std::string& path);
// A stored run into the engine (disarmed first); false when the file cannot be opened
// (the engine is then left as it was).
bool loadPerfRun(PerfEngine& engine, PerfTest test, const std::string& path);
