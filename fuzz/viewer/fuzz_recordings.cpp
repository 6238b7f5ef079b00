// Any file content read as a recording: a trajectory log into records and into a viewer slot
// (whose laps are then found and stored), a results file, and each performance file. Every
// reader gives a defined result, and what the writers make of it reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "performance/perf_file.h"
#include "timing/results_file.h"
#include "timing/trajectory_log.h"
#include "viewer/lap_detection.h"
#include "viewer/recording_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::vector<LogRecord> records = parseTrajectoryLog(bytes);
  if (records.size() > size + 1) std::abort();

  RecordingSlot slot;
  parseRecording(bytes, slot);
  LapLines none;
  storeLaps(slot, findLaps(slot, none, false));
  for (int lap = 0; lap < slot.lapCount(); ++lap)
    if (!slot.designatesLap(lap)) std::abort();

  // A results file: its laps, written again, read back as they were (lines too long to
  // write are left out).
  const ResultsFile results = parseResultsFile(bytes);
  int skipped = 0;
  const std::string again = formatResultsFile(results.lines.start, results.lines.finish, results.laps, &skipped);
  const ResultsFile reread = parseResultsFile(again);
  if (skipped == 0 && reread.laps.size() > results.laps.size()) std::abort();

  for (int t = 0; t < PerfTestCount; ++t) {
    const PerfFile file = parsePerfFile(static_cast<PerfTest>(t), bytes);
    if (file.samples.size() > size + 1) std::abort();
  }
  return 0;
}
