#pragma once
// The viewer's data: the recordings read into two slots, the shared start and finish lines,
// the laps found in each slot, the time table and the lap boxes, which series have values,
// and the engaged gear. Standard library only; the viewer screen owns one, fills the
// recording names from its boxes and shows what this holds.
//
// Slot 2 holds its own recording only when recordingName2 is not empty and differs from
// recordingName1; otherwise it is a copy of slot 1, so that two laps of one recording can be
// compared.
//
// The shared lines are those of the last run of slot 1's log (its start pair, and its finish
// pair when it has one; the start line otherwise), or, when slot 1's log has no pairs, line 1
// of recordingName1's results file. They time the slots whose logs have no pairs, and every
// slot once the section boxes replace them (sectionLines); a log with pairs is timed run by
// run on its own lines (lap_detection.h).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gearbox/engaged_gear.h"
#include "viewer/lap_detection.h"
#include "viewer/recording_slot.h"
#include "viewer/time_table.h"

class CViewerModel {
 public:
  static constexpr long NoBestLap = 999999999;
  static constexpr std::int32_t NoValues = -1, Hidden = 0, Drawn = 1;  // seriesAvailable
  static constexpr int TopGearScale = 6;                               // lap maximum of series 18

  CViewerModel() { seriesAvailable.fill(NoValues); }

  // Set by the owner.
  std::string folder;          // the data folder, ending with '/' (empty: the current folder)
  std::string recordingName1;  // log file names without ".log.txt"
  std::string recordingName2;  // empty: slot 2 is a copy of slot 1
  bool frenchUi = true;
  // The screen's error box (OK button): caption, text. None: errors are not shown.
  std::function<void(const std::string& caption, const std::string& text)> showError;
  // Reads the stored gear settings into gearSettings; none leaves them as they are.
  std::function<void(gearbox::GearSettings&)> loadGearSettings;
  gearbox::GearSettings gearSettings;

  RecordingSlot firstSlot, secondSlot;
  std::array<std::int32_t, SeriesCount> seriesAvailable;  // NoValues, Hidden or Drawn
  TrackLine startLine, finishLine;                        // planar; all zero when undefined
  std::optional<TrackDefinition> lineDefinition;          // of lines read from a results file
  std::vector<GeodeticLine> splits;                       // NAME.splits.txt of slot 1's circuit
  bool sectionLines = false;  // the section boxes replaced the lines: both slots timed on them
  // Slot 1 read from NAME.vbo (another logger's file, when NAME.log.txt is absent): its
  // [laptiming] lines, which time it when the recording has no results file.
  std::optional<TrackDefinition> vboLines;
  std::vector<GeodeticLine> vboSplits;
  bool reloadNeeded = true;
  long bestLapTenths = NoBestLap;
  std::vector<TimeTableRow> timeTable;  // top row first
  std::vector<std::string> lapBox1, lapBox2;
  int lapIndex1 = -1, lapIndex2 = -1;  // -1: no lap chosen

  // The recordings of the folder, for both recording boxes.
  std::vector<std::string> listRecordings() const;
  // Reads the chosen recordings and rebuilds everything.
  void reload();
  // One log into a slot (NAME.vbo when NAME.log.txt is absent); false (and the error box)
  // when it cannot be read, the slot empty.
  // A log read without any fix record is told too, naming it.
  bool loadRecording(const std::string& name, RecordingSlot& slot);
  // Both slots hold their own recordings whose tracks lie kilometres apart: the error box
  // says that the circuits differ (one frame shows them as two dots).
  void sayWhenCircuitsDiffer();
  // The lines of line 1 of a results file; false (and the error box) when it cannot be read.
  bool readLinesFromResults(const std::string& name);
  // The laps of one slot, and its rows at the top of the time table.
  void detectLaps(RecordingSlot& slot, int slotNumber, const std::string& name);
  // Both slots' laps again, the table, the lap boxes and the series available.
  void recomputeLaps();
  // A completed lap's row at the top of the time table; the best lap follows it.
  void addLapRow(int slotNumber, int lapNumber, const std::string& name, const FoundLap& lap);
  // The Delta cells from bestLapTenths, once both slots have their rows.
  void fillDeltaColumn();
  // Both lap boxes from the slots' lap times; the first lap of each chosen (-1 when empty).
  void fillLapBoxes();
  // Series 18 of a slot from its engine speed and road speed with gearSettings.
  void computeGears(RecordingSlot& slot);
  // The gearbox command once its dialog ended with OK: the engaged gears of the slots with
  // engine-speed values; false (and the error box) when neither slot has any.
  bool recomputeGears();

  bool secondSlotHoldsOwnRecording() const { return !recordingName2.empty() && recordingName2 != recordingName1; }
  // Both lap indexes designate completed laps of their slots.
  bool lapsChosen() const { return firstSlot.designatesLap(lapIndex1) && secondSlot.designatesLap(lapIndex2); }
  // How the last recomputation found each slot's laps (runs and replays).
  const LapDetection& detection(int slotNumber) const { return slotNumber == 2 ? detection2_ : detection1_; }

 private:
  LapLines sharedLines() const;
  void linesOfLastRun(const RecordingSlot& slot);
  void error(const BilingualText& text);
  void fileError(const std::string& path);
  void errorText(const std::string& text, const std::string& path);  // "%s" is the path

  LapDetection detection1_, detection2_;
};
