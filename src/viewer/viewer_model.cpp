/*
 * Loads the chosen recordings into two slots, settles which start, finish and split lines time
 * them, and derives the time table, lap boxes and gears. Reloading starts from cleared lines,
 * reads the samples, then takes the lines from the first source that has them: slot 1's last
 * recorded run, its VBO file, or its results file. The lap computation runs last because both
 * slots are timed with those same lines. Failures are told through an optional callback, and
 * loading carries on with what could be read.
 */
#include "viewer/viewer_model.h"

#include "track/splits_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "common/text_records.h"
#include "export/vbo_file.h"
#include "timing/results_file.h"
#include "viewer/recording_log.h"
#include "viewer/viewer_texts.h"

void CViewerModel::error(const BilingualText& text) {
  if (showError) showError(viewer_text::ErrorCaption.in(frenchUi), text.in(frenchUi));
}

std::vector<std::string> CViewerModel::listRecordings() const { return ::listRecordings(folder); }

// The old lines must be cleared first: the steps below test whether the start line is still
// undefined to decide if another source is needed.
void CViewerModel::reload() {
  reloadNeeded = false;
  startLine = TrackLine();
  finishLine = TrackLine();
  lineDefinition.reset();
  vboLines.reset();
  vboSplits.clear();
  sectionLines = false;
  const SplitsRead read = readSplitsFile(splitsFilePath(folder, recordingName1));
  splits = read.splits;
  if (!read.error.empty() && showError) showError(viewer_text::ErrorCaption.in(frenchUi), read.error);
  const bool first = loadRecording(recordingName1, firstSlot);
  // Lines stored in the recording itself come first; without a recorded run both lines stay
  // undefined and the branches below look elsewhere.
  linesOfLastRun(firstSlot);
  if (secondSlotHoldsOwnRecording()) {
    loadRecording(recordingName2, secondSlot);
    sayWhenCircuitsDiffer();
  }
  // A recording not read, or read but empty, has been told; its results file would time
  // nothing.
  const bool told = !first || firstSlot.sampleCount() == 0;
  // The VBO file's lines count only while no results file exists; once there is one, even an
  // unreadable one, the next branch reads it instead.
  if (startLine.isUndefined() && !told && vboLines &&
      kartivo::regularFileError(resultsFilePath(folder, recordingName1)) == ENOENT) {
    startLine = planarLine(vboLines->start);
    finishLine = vboLines->finish ? planarLine(*vboLines->finish) : startLine;
    lineDefinition = vboLines;
    // A splits file that exists wins over the VBO file's splits, even when it lists none.
    if (!read.exists) splits = vboSplits;
  } else if (startLine.isUndefined() && !told) {
    readLinesFromResults(recordingName1);
  } else if (!startLine.isUndefined() && finishLine.isUndefined()) {
    // With only a start line, a lap ends where it began, so one line serves as both.
    finishLine = startLine;
  }
  recomputeLaps();
}

bool CViewerModel::loadRecording(const std::string& name, RecordingSlot& slot) {
  slot.clearLaps();
  const std::string path = recordingLogPath(folder, name);
  const std::string vboPath = folder + name + kartivo::exporting::VboFileSuffix;
  // The log is preferred, and the VBO file is a substitute only when the log is absent. A VBO file
  // that exists but cannot be opened still enters here, so that its own reason is told.
  if (kartivo::regularFileError(path) == ENOENT && kartivo::regularFileError(vboPath) != ENOENT) {
    std::string why;
    const auto file = kartivo::exporting::readVboFile(vboPath, why);
    if (!file) {
      // Without this the slot would keep the samples of the recording loaded before, under the new
      // name.
      slot.clearSamples();
      if (showError) showError(viewer_text::ErrorCaption.in(frenchUi), why);
      return false;
    }
    parseRecording(kartivo::exporting::vboAsTrajectoryLog(*file), slot);
    // The address comparison restricts this to slot 1, whose lines time both slots. Splits are
    // taken only together with a start line.
    if (&slot == &firstSlot && file->start) {
      vboLines = TrackDefinition{*file->start, file->finish};
      vboSplits = file->splits;
    }
    return true;
  }
  if (readRecording(path, slot)) {
    // An empty, binary or foreign file: say so rather than blame the results file.
    if (slot.sampleCount() == 0) errorText(viewer_text::NoFixRecord.in(frenchUi), path);
    return true;
  }
  fileError(path);
  return false;
}

// A file that cannot be read, named with the reason: "No result file: PATH: ..." when it is
// absent.
void CViewerModel::fileError(const std::string& path) {
  // Zero means the check finds nothing wrong although reading failed; that case is worded like an
  // absent file.
  const int e = kartivo::regularFileError(path);
  if (e == ENOENT || e == 0) {
    if (showError)
      showError(viewer_text::ErrorCaption.in(frenchUi),
                std::string(viewer_text::NoResultFile.in(frenchUi)) + (frenchUi ? " : " : ": ") +
                    kartivo::fileErrorText(path, e == 0 ? ENOENT : e, frenchUi));
  } else if (showError) {
    showError(viewer_text::ErrorCaption.in(frenchUi), kartivo::fileErrorText(path, e, frenchUi));
  }
}

void CViewerModel::errorText(const std::string& text, const std::string& path) {
  std::string t = text;
  const std::size_t at = t.find("%s");
  if (at != std::string::npos) t.replace(at, 2, path);
  if (showError) showError(viewer_text::ErrorCaption.in(frenchUi), t);
}

namespace {

struct PlanarBox {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The slot must hold at least one x and one y, which the caller checks. The loop ends with the
// shorter column.
PlanarBox boxOf(const RecordingSlot& slot) {
  PlanarBox b{slot.x.front(), slot.x.front(), slot.y.front(), slot.y.front()};
  for (std::size_t i = 1; i < slot.x.size() && i < slot.y.size(); ++i) {
    b.minX = std::min(b.minX, slot.x[i]);
    b.maxX = std::max(b.maxX, slot.x[i]);
    b.minY = std::min(b.minY, slot.y[i]);
    b.maxY = std::max(b.maxY, slot.y[i]);
  }
  return b;
}

}  // namespace

// Two tracks kilometres apart share one frame as two dots: say that the circuits differ.
void CViewerModel::sayWhenCircuitsDiffer() {
  if (firstSlot.x.empty() || firstSlot.y.empty() || secondSlot.x.empty() || secondSlot.y.empty()) return;
  const PlanarBox a = boxOf(firstSlot), b = boxOf(secondSlot);
  // At most one difference per axis is positive, and overlapping boxes give 0. With a from 0 to
  // 100 and b from 250 to 300, the differences are 150 and -300, so the gap is 150.
  const double gapX = std::max({0.0, b.minX - a.maxX, a.minX - b.maxX});
  const double gapY = std::max({0.0, b.minY - a.maxY, a.minY - b.maxY});
  const double gap = std::hypot(gapX, gapY);
  constexpr double SameCircuitGapMetres = 20000;  // wider than any gap between parts of one track
  if (!(gap > SameCircuitGapMetres)) return;
  std::string text = viewer_text::CircuitsDiffer.in(frenchUi);
  // Each replacement takes the first placeholder left, so the names must go in this order. The
  // text needs two "%s" and one "%d": a failed search would make replace throw.
  text.replace(text.find("%s"), 2, recordingName1);
  text.replace(text.find("%s"), 2, recordingName2);
  // Rounds to whole kilometres: 25400 m gives 25.4 + 0.5, cut to 25. The cap keeps the conversion
  // to an integer in range.
  text.replace(text.find("%d"), 2, std::to_string(static_cast<long long>(std::min(gap, 1e9) / 1000 + 0.5)));
  if (showError) showError(viewer_text::ErrorCaption.in(frenchUi), text);
}

void CViewerModel::linesOfLastRun(const RecordingSlot& slot) {
  const std::vector<RecordedRun> runs = recordedRuns(slot);
  if (runs.empty()) return;
  startLine = runs.back().start;
  finishLine = runs.back().finish.value_or(runs.back().start);
}

// The members are assigned only after all checks have passed, so a refused file leaves the current
// lines as they were.
bool CViewerModel::readLinesFromResults(const std::string& name) {
  const std::string path = resultsFilePath(folder, name);
  const auto file = readResultsFile(path);
  if (!file) {
    fileError(path);
    return false;
  }
  if (file->linesRefused) {
    errorText(viewer_text::BadLinesRecord.in(frenchUi), path);
    return false;
  }
  if (file->lines.start.isUndefined()) {
    errorText(viewer_text::NoTimingLine.in(frenchUi), path);
    return false;
  }
  startLine = file->lines.start;
  finishLine = file->lines.finish;
  lineDefinition = file->lines.definition;
  return true;
}

LapLines CViewerModel::sharedLines() const {
  LapLines lines{startLine, finishLine, std::nullopt, splits};
  // Section lines are placed by hand, so the definition belonging to the circuit's lines must not
  // accompany them.
  if (!sectionLines) lines.definition = lineDefinition;
  return lines;
}

void CViewerModel::detectLaps(RecordingSlot& slot, int slotNumber, const std::string& name) {
  LapDetection& detection = slotNumber == 2 ? detection2_ : detection1_;
  detection = findLaps(slot, sharedLines(), sectionLines);
  storeLaps(slot, detection);
  // The rows go on top in one insertion, the last lap first.
  std::vector<TimeTableRow> rows;
  rows.reserve(detection.laps.size());
  int lapNumber = 0;
  for (const FoundLap& lap : detection.laps) {
    rows.push_back(timeTableRow(slotNumber, ++lapNumber, name, lap.row));
    if (lap.tenths < bestLapTenths) bestLapTenths = lap.tenths;
  }
  // Reverse iterators turn laps 1, 2, 3 into rows 3, 2, 1. As slot 1 is handled first, slot 2's
  // rows end up above its rows.
  timeTable.insert(timeTable.begin(), std::make_move_iterator(rows.rbegin()), std::make_move_iterator(rows.rend()));
}

// Adding a row can lower the best time, which changes the differences of the other rows too; the
// delta column has to be filled again afterwards.
void CViewerModel::addLapRow(int slotNumber, int lapNumber, const std::string& name, const FoundLap& lap) {
  timeTable.insert(timeTable.begin(), timeTableRow(slotNumber, lapNumber, name, lap.row));
  if (lap.tenths < bestLapTenths) bestLapTenths = lap.tenths;
}

void CViewerModel::fillDeltaColumn() { ::fillDeltaColumn(timeTable, bestLapTenths); }

void CViewerModel::fillLapBoxes() {
  lapBox1 = lapBoxEntries(firstSlot);
  lapBox2 = lapBoxEntries(secondSlot);
  // Selecting the first entry of an empty box selects nothing.
  lapIndex1 = firstSlot.lapCount() > 0 ? 0 : -1;
  lapIndex2 = secondSlot.lapCount() > 0 ? 0 : -1;
}

void CViewerModel::recomputeLaps() {
  // Detection only ever lowers the best time, so it must restart from the "none" value or a lap of
  // the previous lines could remain the best.
  bestLapTenths = NoBestLap;
  timeTable.clear();
  detectLaps(firstSlot, 1, recordingName1);
  for (int i = 0; i < SeriesCount; ++i)
    seriesAvailable[static_cast<std::size_t>(i)] = firstSlot.hasSeries(i) ? Drawn : NoValues;
  if (firstSlot.hasSeries(EngineSpeedSeries)) {
    if (loadGearSettings) loadGearSettings(gearSettings);
    computeGears(firstSlot);
  }
  if (secondSlotHoldsOwnRecording()) {
    detectLaps(secondSlot, 2, recordingName2);
    for (int i = 0; i < SeriesCount; ++i) {
      auto& available = seriesAvailable[static_cast<std::size_t>(i)];
      // A series counts as available when either slot has it; slot 2 only adds to what slot 1
      // established.
      if (available == NoValues && secondSlot.hasSeries(i)) available = Drawn;
    }
    if (secondSlot.hasSeries(EngineSpeedSeries)) {
      if (loadGearSettings) loadGearSettings(gearSettings);
      computeGears(secondSlot);
    }
  } else {
    // The copy comes after slot 1's laps and gears are computed, so slot 2 receives them as well.
    secondSlot = firstSlot;
    detection2_ = detection1_;
  }
  // The differences need the best lap of both slots, hence the wait until both are done.
  fillDeltaColumn();
  fillLapBoxes();
}

// Laps must already be stored, since the gear maxima are sized by the lap count. The text and
// value columns are filled in step, so one index serves both.
void CViewerModel::computeGears(RecordingSlot& slot) {
  const gearbox::GearSpeeds speeds = gearbox::gearSpeedsOf(gearSettings);
  // Road speed from the engine interface when this slot has it, else the GPS speed.
  const int road = slot.hasSeries(VehicleSpeedSeries) ? VehicleSpeedSeries : GpsSpeedSeries;
  const std::vector<int> gears = gearbox::engagedGears(slot.seriesValue[static_cast<std::size_t>(road)],
                                                       slot.seriesValue[EngineSpeedSeries], speeds);
  TextColumn& text = slot.seriesText[EngagedGearSeries];
  std::vector<double>& values = slot.seriesValue[EngagedGearSeries].edit();
  text.clear();
  values.clear();
  text.reserve(gears.size(), gears.size());
  values.reserve(gears.size());
  for (int gear : gears) {
    // Yields a single character, which is right for gears 0 to 9: gear 3 becomes "3".
    const char digit = static_cast<char>('0' + gear);
    text.push_back(std::string_view(&digit, 1));
    values.push_back(gear);
  }
  seriesAvailable[EngagedGearSeries] = Drawn;
  // Every lap gets the same fixed maximum instead of its own highest gear, so gear curves of
  // different laps share one scale.
  slot.lapMaximum[EngagedGearSeries].assign(static_cast<std::size_t>(slot.lapCount()), TopGearScale);
}

// Works with the gear settings as they stand, without loading them again. Laps and lines are
// untouched, and a slot 2 copied from slot 1 is recomputed too, so the two stay alike.
bool CViewerModel::recomputeGears() {
  if (seriesAvailable[EngineSpeedSeries] == NoValues) {
    error(viewer_text::NoRpmData);
    return false;
  }
  if (firstSlot.hasSeries(EngineSpeedSeries)) computeGears(firstSlot);
  if (secondSlot.hasSeries(EngineSpeedSeries)) computeGears(secondSlot);
  return true;
}
