// Any file content read as a recording: a trajectory log into records and into a viewer slot
// (whose laps are then found and stored), a results file, and each performance file. Every
// reader gives a defined result, and what the writers make of it reads back the same. What
// is read is then drawn, as the screens draw it, on a canvas that keeps nothing: the
// performance graph of each performance file, and the viewer's track plot and speed graphs
// (over time and over distance) with the cursor marks, the log timed on the results file's
// lines when it has none of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "performance/perf_file.h"
#include "performance/perf_graph.h"
#include "platform/testing/null_canvas.h"
#include "resources/resource_ids.h"
#include "timing/results_file.h"
#include "timing/trajectory_log.h"
#include "viewer/lap_detection.h"
#include "viewer/recording_log.h"
#include "viewer/viewer_dialog.h"

namespace {

// Any screen a host gives is a few thousand pixels at most.
constexpr std::size_t LongestLabel = 64;

void drawViewer(const RecordingSlot& slot, const ResultsFile& results) {
  using namespace resources::viewer;
  CViewerDialog viewer;
  viewer.model.recordingName1 = "fuzz";
  viewer.model.loadGearSettings = nullptr;  // no settings store: the default gear speeds
  viewer.model.firstSlot = slot;
  if (viewer.model.startLine.isUndefined() && results.hasLines) {
    viewer.model.startLine = results.lines.start;
    viewer.model.finishLine = results.lines.finish;
    viewer.model.lineDefinition = results.lines.definition;
  }
  viewer.model.recomputeLaps();
  viewer.showRecordings();
  viewer.moveControl(IdLapList, {4, 30, 476, 330}, false);
  viewer.graphMode = 1;
  std::size_t first = 0, last = 0;
  if (viewer.chosenLap(1, first, last)) {
    viewer.sliderSetRange(IdCursorSlider, 0, static_cast<int>(last - first));
    viewer.sliderSetPos(IdCursorSlider, static_cast<int>((last - first) / 2));
  }
  for (int type = 1; type <= 3; ++type) {
    viewer.viewType = type;
    platform::NullCanvas canvas;
    viewer.onPaint(canvas);
    if (canvas.longestText > LongestLabel) std::abort();
    // The cursor text grows with the series shown; each of its parts stays short.
    for (std::size_t at = 0, next; at <= viewer.cursorText.size(); at = next + 3) {
      next = viewer.cursorText.find(" | ", at);
      if (next == std::string::npos) next = viewer.cursorText.size();
      if (next - at > LongestLabel) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::vector<LogRecord> records = parseTrajectoryLog(bytes);
  if (records.size() > size + 1) std::abort();

  RecordingSlot slot;
  parseRecording(bytes, slot);
  // The viewer's rules only take away: each of its samples is a fix record of the plain rules.
  std::size_t fixes = 0;
  for (const LogRecord& r : records) fixes += std::holds_alternative<FixRecord>(r) ? 1 : 0;
  if (slot.sampleCount() > fixes) std::abort();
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

  drawViewer(slot, results);

  for (int t = 0; t < PerfTestCount; ++t) {
    const PerfFile file = parsePerfFile(static_cast<PerfTest>(t), bytes);
    if (file.samples.size() > size + 1) std::abort();
    platform::NullCanvas canvas;
    drawPerfGraph(canvas, {0, 0, 480, 300}, file.samples, t % 2 == 0);
    if (canvas.longestText > LongestLabel) std::abort();
  }
  return 0;
}
