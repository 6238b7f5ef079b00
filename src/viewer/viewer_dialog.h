#pragma once
// CViewerDialog (dialog 103): the recordings of the program folder examined after a
// session. The pop-up view menu chooses the time table, the track plot, speed over time or
// speed over distance; the lap boxes choose one lap per slot; the slider and the step
// buttons move a cursor marking the same sample offset of both laps on the graph and on the
// track plot; the boxes "1" and "2" time a section between two lines placed at the cursor;
// the legend chooses the drawn series and the gearbox command computes the engaged gear.
//
// The track plot is drawn in the east-north ground plane of slot 1's first sample, north
// up, with one scale for both axes (the larger extent fills the square, the other is
// centred), so the circuit keeps its shape. The speed graphs draw each sample at its
// distance (or time) from the lap's first sample, so a sample stands under its own cursor
// mark. A full repaint forgets the saved cursor marks: they lie under the new picture.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gearbox/gearbox_dialog.h"
#include "geometry/geometry.h"
#include "platform/services.h"
#include "session/screen_services.h"
#include "ui/display_dialog.h"
#include "viewer/lap_trace.h"
#include "viewer/viewer_model.h"
#include "viewer/viewer_plane.h"

class CViewerDialog : public CDisplayDialog {
 public:
  explicit CViewerDialog(const platform::Services& services = {}, platform::Dialog* parent = nullptr);

  platform::Services services;
  CViewerModel model;  // recordings, lines, laps, table, lap boxes, series available
  CGearboxDialog gearboxDialog;
  bool frenchUi = true;
  int graphMode = 0;  // 0 the time table, 1 a graph view
  int viewType = 0;   // 0 table, 1 track, 2 speed/time, 3 speed/distance
  TrackLine savedStartLine, savedFinishLine;
  bool startReplaced = false, finishReplaced = false;
  std::string cursorText;

  // Areas of the last paint, client pixels.
  platform::Rect plotRect, trackRect;

  // The frame of the track plot in trackRect, from the last paint.
  TrackFrame trackFrame;

  // A cursor mark: where it stands and the 5 x 5 pixels it covers.
  struct CursorMark {
    int x = -1, y = -1;  // -1: none
    std::array<platform::Color, 25> under{};
  };
  std::array<std::array<CursorMark, 2>, 4> marks;  // by view type 1 to 3, slot 1 and 2

  // Per slot, after each reload: every sample in the ground plane and the distance
  // travelled from the recording's first sample, metres (viewerPaths).
  std::array<SlotPath, 2> paths;
  LocalPlane plane;

  // The chosen laps traced for the lap matcher, and slot 1's lap matched on slot 2's: the
  // time-difference trace of the speed/distance view and the place-aligned cursor (slot 2's
  // mark stands where slot 1's is, not at the same sample offset). Rebuilt by updateTraces
  // whenever the chosen laps changed.
  std::array<LapTrace, 2> traces;
  LapComparison comparison;
  void updateTraces();
  // Slot 2's place for slot 1's cursor at slider position p; null when the laps are not
  // compared or p is beyond slot 1's lap.
  const kartivo::LapPlace* matchedPlace(int position) const;
  // The time difference at slider position p (slot 2's time minus slot 1's); false if none.
  bool deltaAt(int position, double& seconds) const;

  // --- Handlers
  bool onInitDialog() override;
  void onCommand(int id, platform::Notification code) override;
  bool onCtlColor(int id, platform::ControlColors& colors) override;
  void onPaint(platform::Canvas& canvas) override;
  void onHScroll(int id, platform::ScrollCode code, int position) override;

  // --- Operations
  void showViewMenu();
  void viewCommand(int command);
  void showView();
  void redoView();
  void reload();  // the recordings of the boxes; unchecks both section boxes
  // What the model holds, on the screen: the paths, the time table and the lap boxes (after
  // model.reload, or for a model filled by its owner).
  void showRecordings();
  void placeSectionLine(int box);
  // The circuit's split lines (NAME.splits.txt of slot 1's recording), saved at once: one
  // across slot 1's lap at the cursor, in driving order among the others; or none.
  void placeSplitAtCursor();
  void clearSplits();
  // Slot 1's recording in every export format beside its log, the files written told.
  void exportRecording();
  void restoreSectionLines(int box);
  void applyLapSelection();
  void moveCursor(platform::ScrollCode code, int position);
  void stepBack();
  void stepForward();
  void showLegend();
  void showGearbox();

  // --- Drawing, also for tests and the preview tool
  void computeAreas();
  int graphTextHeight() const;  // pixels, the labels' font at the screen's scale
  void drawTrack(platform::Canvas& canvas);
  // The start, finish (or section) and split lines on the track plot.
  void drawTrackLines(platform::Canvas& canvas);
  // How slot 1's lap is coloured on the track: red, by its speed, or by the time it gains
  // (green) and loses (red) on slot 2's lap; a legend strip under the plot gives the scale.
  enum class TrackColouring { Plain, Speed, Delta };
  TrackColouring trackColouring = TrackColouring::Plain;
  // The colour command: that colouring, or back to plain when it is already shown.
  void chooseColouring(TrackColouring colouring);
  // Per segment of slot 1's chosen lap (from sample first + i to first + i + 1), its colour;
  // empty when plain or nothing to colour by.
  std::vector<platform::Color> lapColours() const;
  void drawColourLegend(platform::Canvas& canvas);
  void drawSpeedGraphs(platform::Canvas& canvas, int type);
  // The time difference along slot 1's lap over the speed/distance graph, its axis at the
  // right with the zero line.
  void drawDelta(platform::Canvas& canvas);
  // The range of each shown engine series, in its colour, inside the plot.
  void drawSeriesScales(platform::Canvas& canvas);
  // " | NAME v1/v2" for each engine series shown, at slider position p (slot 2 at slot 1's
  // place); empty when no series is shown.
  std::string seriesAtCursor(int position) const;
  // Where slot 2's matched place stands in view type 1, 2 or 3.
  bool matchedMarkPosition(int type, const kartivo::LapPlace& place, platform::Point& at) const;
  // Where sample `n` of slot 1 or 2 stands in view type 1, 2 or 3; false when it has none.
  bool markPosition(int type, int slotNumber, std::size_t n, platform::Point& at) const;
  // Samples of the chosen lap of a slot: first and last; false when no lap is chosen.
  bool chosenLap(int slotNumber, std::size_t& first, std::size_t& last) const;
  // What the views draw of a slot: its chosen lap, or, for a recording without a completed
  // lap, the whole run; false when there is nothing to draw.
  bool shownRange(int slotNumber, std::size_t& first, std::size_t& last) const;
  const RecordingSlot& slot(int slotNumber) const { return slotNumber == 2 ? model.secondSlot : model.firstSlot; }

 private:
  void fillTable();
  void fillLapBoxes();
  void computePaths();
  void forgetMarks();
  // Moves the marks of `type` to slider position p on `canvas`; the speeds at the cursor.
  void placeMarks(platform::Canvas& canvas, int type, int position, double speed[2]);
  void placeAllMarks(platform::Canvas& canvas, int position);
  double seriesScale(int series) const;
  double timeSpan() const;
  double pathSpan(int slotNumber) const;
  // Sample n of a slot's chosen lap as a fraction of the lap's distance; false without a trace.
  bool lapFraction(int slotNumber, std::size_t n, double& fraction) const;
  struct TraceKey {
    int lap1 = -1, lap2 = -1;
    std::size_t first1 = 0, last1 = 0, first2 = 0, last2 = 0, samples1 = 0, samples2 = 0;
    bool operator==(const TraceKey&) const = default;
  };
  TraceKey traceKey_;
  bool tracesBuilt_ = false;
  void readLapBoxes();
};

// Opens the viewer from a screen's View command.
class CViewerLauncher : public ViewerLauncher {
 public:
  explicit CViewerLauncher(const platform::Services& services = {}) : services_(services) {}
  void runViewer(platform::Dialog& owner, const ViewerRequest& request) override;

 private:
  platform::Services services_;
};
