/*
 * Runs the viewer window, which compares a lap from each of two recordings as a table, a track
 * drawing or speed curves over time or distance. Commands change the model or the view state and
 * ask for a repaint; onPaint then works out the areas, the lap traces and the track frame before
 * the parts that depend on them are drawn. Cursor marks can also be painted outside a repaint,
 * straight on the client canvas, over pixels saved for putting back. Ground paths are computed
 * when recordings are loaded, the traces when the chosen laps change. The lap boxes are read into
 * the model's lap indexes, and the drawing code goes by those indexes.
 */
#include "viewer/viewer_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/saturate.h"
#include "export/session_export.h"
#include "resources/resources.h"
#include "track/splits_file.h"
#include "ui/dialog_language.h"
#include "obd/obd_param.h"
#include "viewer/legend_dialog.h"
#include "viewer/viewer_texts.h"

using namespace resources::viewer;
using platform::Canvas;
using platform::Color;
using platform::Notification;
using platform::Pen;
using platform::PenStyle;
using platform::Point;
using platform::rgb;
using platform::ScrollCode;

namespace {

constexpr Color red = rgb(255, 0, 0);
constexpr Color green = rgb(0, 255, 0);
constexpr Color gridColor = rgb(210, 210, 210);
constexpr Color deltaColor = rgb(128, 0, 160);  // the time-difference trace and its axis
constexpr Color splitColor = rgb(0, 90, 200);   // split lines on the track
constexpr int TrackLapWidth = 2;                // the laps on the track, wider than the curves
constexpr int TrackLineWidth = 2;               // start, finish, split and section lines
// Hundredths of a second in a day: 24 * 3600 * 100.
constexpr std::int64_t DayHundredths = 8640000;

// A coordinate as a pixel: truncated; anything not finite, or far outside any screen, is
// held to a value the canvas can take.
int toPixel(double v) {
  // A NaN compares false with both bounds, so clamp would let it through; it becomes 0 first. A
  // finite 250000.7 ends as 100000.
  if (!std::isfinite(v)) return 0;
  return kartivo::saturatingCast<int>(std::clamp(v, -100000.0, 100000.0));
}

// Both values are passed whether or not fmt uses them, and snprintf ignores a surplus argument:
// callers with a single value give 0 for b. Text beyond 63 characters is cut.
std::string format(const char* fmt, double a, double b) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, a, b);
  return buffer;
}

std::string number(long value) { return std::to_string(value); }

// Time from sample first to sample n, in hundredths. Both clocks become doubles before the
// subtraction, so the difference can go negative and show a passed midnight: from 8639900 to 100
// gives -8639800, and a day added makes 200, which is 2 seconds.
double elapsed(const RecordingSlot& slot, std::size_t first, std::size_t n) {
  double d = static_cast<double>(slot.sampleTime[n]) - static_cast<double>(slot.sampleTime[first]);
  if (d < 0) d += DayHundredths;  // the lap ran past midnight
  return d;
}

// Looks in the first popup of the language's menu, so that the window caption uses the same words
// as the menu item. A missing menu, item or text gives an empty string, never null.
const char* menuItemText(bool french, int command) {
  const platform::MenuTemplate* menu =
      resources::findMenuTemplate(french ? resources::MenuViewFrench : resources::MenuViewEnglish);
  if (!menu || menu->items.empty()) return "";
  for (const platform::MenuItem& item : menu->items[0].children)
    if (item.id == command && item.text) return item.text;
  return "";
}

}  // namespace

// The model reaches the user and the gearbox dialog only through the two callbacks set here. Both
// capture this, so the dialog must stay where it was built for as long as the model may call them.
CViewerDialog::CViewerDialog(const platform::Services& s, platform::Dialog* parent)
    : CDisplayDialog(resources::DialogViewer, parent), services(s), gearboxDialog(s, this) {
  model.folder = services.folder();
  model.showError = [this](const std::string& caption, const std::string& text) {
    messageBox(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::Error);
  };
  // The gearbox dialog loads the settings into itself and the model takes them from there, so both
  // start from the same values.
  model.loadGearSettings = [this](gearbox::GearSettings& settings) {
    gearboxDialog.loadGearSettings();
    settings = gearboxDialog.settings;
  };
}

bool CViewerDialog::onInitDialog() {
  for (const std::string& name : model.listRecordings()) {
    comboAdd(IdRecording1, name);
    comboAdd(IdRecording2, name);
  }
  CDisplayDialog::onInitDialog();
  setText(IdRecording1, model.recordingName1);
  // Selecting by text relies on the list having been filled above.
  if (!model.recordingName2.empty()) comboSelectText(IdRecording2, model.recordingName2);
  for (int id : {IdRecording1, IdRecording2, IdLap1, IdLap2}) comboSetDroppedWidth(id, 2 * controlRect(id).width());
  hideSoftKeyboard();
  bringToTop();
  listSetStyles(IdLapList, platform::StyleFullRow | platform::StyleGridLines);
  // The language is settled here and handed to the model and the gearbox dialog. The column
  // headings below depend on it, so they are inserted afterwards.
  frenchUi = applyLanguage(*this, {IdShowMenu, IdClose}, true, services.lcid());
  model.frenchUi = frenchUi;
  gearboxDialog.frenchUi = frenchUi;
  for (int c = 0; c < 8; ++c)
    listInsertColumn(IdLapList, c, TimeTableColumns[c].in(frenchUi), TimeTableColumnWidths[c], platform::Align::Right);
  return true;
}

// Sorts the controls' and menu's commands to their methods. A changed recording only sets a flag,
// which costs nothing per keystroke; viewCommand and exportRecording do the loading. Ids without a
// case go to the base class.
void CViewerDialog::onCommand(int id, Notification code) {
  // Another recording typed or chosen takes effect at the next view command.
  if (id != IdLap1 && id != IdLap2 && (code == Notification::SelectionChange || code == Notification::EditChange))
    model.reloadNeeded = true;
  switch (id) {
    case IdShowMenu:
      if (code == Notification::Clicked) showViewMenu();
      return;
    case IdStepBack:
      if (code == Notification::Clicked) stepBack();
      return;
    case IdStepForward:
      if (code == Notification::Clicked) stepForward();
      return;
    case IdSectionStart:
    case IdSectionEnd:
      if (code != Notification::Clicked) return;
      // A ticked box places its line at the cursor, and placeSectionLine unticks it again when no
      // line can be made there. Unticking brings the recordings' lines back.
      if (check(id)) {
        placeSectionLine(id);
      } else {
        restoreSectionLines(id);
      }
      return;
    case CmdTrack:
    case CmdTable:
    case CmdSpeedTime:
    case CmdSpeedDistance: viewCommand(id); return;
    case CmdLegend: showLegend(); return;
    case CmdGearbox: showGearbox(); return;
    case CmdSplitHere: placeSplitAtCursor(); return;
    case CmdClearSplits: clearSplits(); return;
    case CmdExport: exportRecording(); return;
    case CmdColourBySpeed: chooseColouring(TrackColouring::Speed); return;
    case CmdColourByDelta: chooseColouring(TrackColouring::Delta); return;
    case IdLap1:
    case IdLap2:
      if (code == Notification::SelectionChange) applyLapSelection();
      return;
    case IdRecording1:
      if (code == Notification::FocusGained) showSoftKeyboard();
      if (code == Notification::FocusLost) {
        hideSoftKeyboard();
        bringToTop();
      }
      return;
    default: CDisplayDialog::onCommand(id, code);
  }
}

bool CViewerDialog::onCtlColor(int id, platform::ControlColors& colors) {
  if (id == IdRecording1 || id == IdLap1 || id == IdRecording2 || id == IdLap2) {
    // Each box has the colour of its slot's lap and cursor mark: red for slot 1, green for slot 2.
    // The background is set first because the text colour is chosen to be readable on it.
    colors.background = (id == IdRecording1 || id == IdLap1) ? red : green;
    colors.text = platform::readableOn(*colors.background);
    return true;
  }
  return false;
}

// --- Views

void CViewerDialog::showViewMenu() {
  const platform::MenuTemplate* menu =
      resources::findMenuTemplate(frenchUi ? resources::MenuViewFrench : resources::MenuViewEnglish);
  if (!menu) return;
  const platform::Rect r = controlRect(IdShowMenu);
  // The menu opens at the button's top right corner. The corner is converted because controlRect
  // answers in client coordinates.
  popupMenu(*menu, 0, clientToScreen({r.right, r.top}));
}

// The order matters: a pending reload refills the lap boxes, and applyLapSelection reads them, so
// it comes last. The table shows all laps and needs no selection.
void CViewerDialog::viewCommand(int command) {
  if (command == CmdTable) {
    // viewType is left as it was, since graphMode alone decides that the table is shown.
    graphMode = 0;
  } else {
    graphMode = 1;
    // The view numbers used throughout: 1 the track, 2 speed over time, 3 speed over distance.
    viewType = command == CmdTrack ? 1 : command == CmdSpeedTime ? 2 : 3;
  }
  showView();
  if (model.reloadNeeded) reload();
  if (graphMode == 1) applyLapSelection();
}

// Works the command back out of graphMode and viewType, so the caption follows the state and not
// the way it was reached.
void CViewerDialog::showView() {
  const int command = graphMode == 0  ? CmdTable
                      : viewType == 1 ? CmdTrack
                      : viewType == 2 ? CmdSpeedTime
                                      : CmdSpeedDistance;
  const char* prefix = resources::englishString(frenchUi ? resources::StringViewFrench : resources::StringViewEnglish);
  setCaption(std::string(prefix ? prefix : "") + "-" + menuItemText(frenchUi, command));
  // Hidden or not, the list's rectangle remains the drawing area of the graphs: computeAreas reads
  // it.
  show(IdLapList, graphMode == 0);
  for (int id : {IdCursorSlider, IdStepForward, IdStepBack, IdSectionStart, IdSectionEnd, IdCursorText, IdLap1, IdLap2,
                 IdLapLabel})
    show(id, graphMode == 1);
  invalidate(true);
}

// The names are read from the boxes before the model loads, as it works from its own copies of
// them.
void CViewerDialog::reload() {
  model.recordingName1 = text(IdRecording1);
  model.recordingName2 = text(IdRecording2);
  model.reload();
  // New recordings, new lines: the section boxes start again from the recordings' own.
  startReplaced = finishReplaced = false;
  // The saved lines belonged to the recordings just replaced. If they were kept, unticking a
  // section box would put an old line into the new model.
  savedStartLine = savedFinishLine = TrackLine();
  setCheck(IdSectionStart, 0);
  setCheck(IdSectionEnd, 0);
  showRecordings();
}

// Brings all that is derived from the samples up to date. The paths are indexed by sample number,
// so they have to be rebuilt whenever the samples change.
void CViewerDialog::showRecordings() {
  computePaths();
  fillTable();
  fillLapBoxes();
  forgetMarks();
}

// For changed start, finish or split lines: the laps are timed again, but the samples are the
// same, so the paths are kept. Issuing the current view's own command then redraws it and, in a
// graph view, reads the refilled lap boxes.
void CViewerDialog::redoView() {
  model.recomputeLaps();
  fillTable();
  fillLapBoxes();
  viewCommand(graphMode == 0 ? CmdTable : viewType == 1 ? CmdTrack : viewType == 2 ? CmdSpeedTime : CmdSpeedDistance);
}

void CViewerDialog::fillTable() {
  listDeleteAll(IdLapList);
  // A column per sector after the eight, when the circuit has splits, and the bound's
  // column "+/-" last.
  std::size_t sectors = 0;
  // Rows may have different numbers of sectors; the longest one decides.
  for (const TimeTableRow& row : model.timeTable) sectors = std::max(sectors, row.sectors.size());
  // The bound's column goes in first and sector columns are then inserted just before it. With 8
  // lap cells and 2 sectors: the bound lands at 8, S1 at 8 pushes it to 9, S2 at 9 pushes it to
  // 10.
  if (listColumnCount(IdLapList) == LapCellCount)
    listInsertColumn(IdLapList, LapCellCount, BoundColumnHeading, TimeTableColumnWidths[1], platform::Align::Right);
  for (int c = listColumnCount(IdLapList); c < LapCellCount + static_cast<int>(sectors) + 1; ++c)
    listInsertColumn(IdLapList, c - 1, "S" + std::to_string(c - LapCellCount), TimeTableColumnWidths[1],
                     platform::Align::Right);
  // Taken from the real column count, not from the sectors of this table: sector columns are not
  // removed, so an earlier table may have left more of them.
  const int boundColumn = listColumnCount(IdLapList) - 1;
  for (std::size_t i = 0; i < model.timeTable.size(); ++i) {
    const TimeTableRow& row = model.timeTable[i];
    const int r = listInsertItem(IdLapList, static_cast<int>(i), row.cells[0]);
    for (int c = 1; c < LapCellCount; ++c) listSetItemText(IdLapList, r, c, row.cells[static_cast<std::size_t>(c)]);
    for (std::size_t k = 0; k < row.sectors.size(); ++k)
      listSetItemText(IdLapList, r, LapCellCount + static_cast<int>(k), row.sectors[k]);
    listSetItemText(IdLapList, r, boundColumn, row.bound);
  }
}

void CViewerDialog::fillLapBoxes() {
  // In one call each: a 24-hour race has thousands of laps. A recording without a completed
  // lap says so: it is drawn whole.
  const std::vector<std::string> none{frenchUi ? "aucun tour complet" : "no completed lap"};
  // The same condition under which shownRange draws a recording whole: no lap and at least two
  // samples. With fewer samples the box stays empty.
  const bool whole1 = model.lapBox1.empty() && model.firstSlot.sampleCount() > 1;
  const bool whole2 = model.lapBox2.empty() && model.secondSlot.sampleCount() > 1;
  comboSetItems(IdLap1, whole1 ? none : model.lapBox1);
  comboSetItems(IdLap2, whole2 ? none : model.lapBox2);
  // The notice is a single entry, so it is selected at 0. The model's index is not touched by
  // this.
  comboSetSelection(IdLap1, whole1 ? 0 : model.lapIndex1);
  comboSetSelection(IdLap2, whole2 ? 0 : model.lapIndex2);
}

// The model's list decides, not the control: a box without laps may hold the notice at position 0,
// which must not be taken for the first lap. Such a slot gets -1.
void CViewerDialog::readLapBoxes() {
  model.lapIndex1 = model.lapBox1.empty() ? -1 : comboSelection(IdLap1);
  model.lapIndex2 = model.lapBox2.empty() ? -1 : comboSelection(IdLap2);
}

// One plane serves both slots, so their ground points can be drawn over each other. drawTrackLines
// and the lap traces use the same plane.
void CViewerDialog::computePaths() {
  ViewerPaths computed = viewerPaths(model);
  plane = computed.plane;
  paths = std::move(computed.bySlot);
}

// Gives the chosen lap's first and last sample, both inclusive and counted in the whole recording.
// True guarantees first <= last < sampleCount(); a series may still be shorter, so callers check
// its own size. On false the two values must not be used, as they may have been written already.
bool CViewerDialog::chosenLap(int slotNumber, std::size_t& first, std::size_t& last) const {
  const RecordingSlot& s = slot(slotNumber);
  const int index = slotNumber == 2 ? model.lapIndex2 : model.lapIndex1;
  if (!s.designatesLap(index)) return false;
  first = s.lapFirstSample[static_cast<std::size_t>(index)];
  last = s.lapLastSample[static_cast<std::size_t>(index)];
  return first <= last && last < s.sampleCount();
}

// Like chosenLap, but a recording without any lap counts as one stretch: 500 samples give 0 to
// 499. A recording that has laps, none of them chosen, shows nothing. Two samples are the least
// that make a line.
bool CViewerDialog::shownRange(int slotNumber, std::size_t& first, std::size_t& last) const {
  if (chosenLap(slotNumber, first, last)) return true;
  const RecordingSlot& s = slot(slotNumber);
  if (s.lapCount() > 0 || s.sampleCount() < 2) return false;
  first = 0;
  last = s.sampleCount() - 1;
  return true;
}

// --- Lap selection and section lines

void CViewerDialog::applyLapSelection() {
  readLapBoxes();
  std::size_t first1 = 0, last1 = 0, first2 = 0, last2 = 0;
  // The slider counts samples from the start of each lap and reaches the end of the longer one:
  // last - first of 600 and 639 give the range 0 to 639. Without a lap in both slots the old range
  // stays.
  if (chosenLap(1, first1, last1) && chosenLap(2, first2, last2)) {
    sliderSetRange(IdCursorSlider, 0, static_cast<int>(std::max(last1 - first1, last2 - first2)));
    sliderSetPos(IdCursorSlider, 0);
  }
  invalidate(true);
  update();
}

// Puts a start or finish line at slot 1's sample under the cursor. A lap in both slots is required
// because only then has applyLapSelection given the slider a range that fits.
void CViewerDialog::placeSectionLine(int box) {
  readLapBoxes();
  std::size_t first = 0, last = 0, other = 0, otherLast = 0;
  if (!chosenLap(1, first, last) || !chosenLap(2, other, otherLast)) {
    setCheck(box, 0);
    return;
  }
  const std::size_t n = static_cast<std::size_t>(sliderPos(IdCursorSlider)) + first;
  TrackLine line;
  // When no line can be made at this sample, the tick is taken back, so the box does not show a
  // line that was not placed.
  if (!sectionLineAt(model.firstSlot, n, line)) {
    setCheck(box, 0);
    return;
  }
  if (box == IdSectionStart) {
    // The recording's line is saved only while it is still the one in the model; a later save
    // would overwrite it with a placed line.
    if (!startReplaced) savedStartLine = model.startLine;
    startReplaced = true;
    model.startLine = line;
  } else {
    if (!finishReplaced) savedFinishLine = model.finishLine;
    finishReplaced = true;
    model.finishLine = line;
  }
  model.sectionLines = true;
  // A start line waits in the model and the laps are not timed yet. Placing the end line does that
  // for both, so a section is chosen start first.
  if (box == IdSectionEnd) redoView();
}

void CViewerDialog::placeSplitAtCursor() {
  readLapBoxes();
  std::size_t first = 0, last = 0;
  const RecordingSlot& s = model.firstSlot;
  // 0 also stands for no chosen lap. A split needs the sample before n as well, so sample 0 could
  // not be used in any case and one test covers both.
  const std::size_t n = chosenLap(1, first, last) ? static_cast<std::size_t>(sliderPos(IdCursorSlider)) + first : 0;
  const std::string caption = viewer_text::ErrorCaption.in(frenchUi);
  GeodeticLine split;
  // The split is made from the positions of samples n - 1 and n. Adding 1 to n, rather than taking
  // 1 from size(), keeps an empty array from wrapping round.
  if (n == 0 || n + 1 >= s.latitude.size() ||
      !splitAcross(s.latitude[n - 1], s.longitude[n - 1], s.latitude[n], s.longitude[n], split)) {
    messageBox(frenchUi ? "Choisissez un tour et placez le curseur l\xC3\xA0 o\xC3\xB9 la voiture roule."
                        : "Choose a lap and put the cursor where the car is moving.",
               caption, platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  if (model.splits.size() >= static_cast<std::size_t>(MaxSplitLines)) {
    messageBox(frenchUi ? "9 interm\xC3\xA9" "diaires au plus." : "9 split lines at most.", caption,
               platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  // Driving order: where lap 1 passes closest to each split's centre.
  const std::vector<GeodeticLine> splits = withSplitInDrivingOrder(model.splits, split, s, first, last);
  const std::string path = splitsFilePath(model.folder, model.recordingName1);
  // The file is written before the model is touched, so a failed write leaves the shown splits and
  // laps as they were.
  if (!writeSplitsFile(path, splits)) {
    messageBox((frenchUi ? "Impossible d'\xC3\xA9" "crire " : "Cannot write ") + path, caption,
               platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  model.splits = readSplitsFile(path).splits;  // as the file keeps them: six decimals
  redoView();
}

void CViewerDialog::clearSplits() {
  const std::string path = splitsFilePath(model.folder, model.recordingName1);
  // An empty list clears the stored splits. As in placeSplitAtCursor, the model follows only when
  // the file has been dealt with.
  if (!writeSplitsFile(path, {})) {
    messageBox((frenchUi ? "Impossible d'effacer " : "Cannot remove ") + path,
               viewer_text::ErrorCaption.in(frenchUi), platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  model.splits.clear();
  redoView();
}

void CViewerDialog::exportRecording() {
  // A recording named in the box but not yet viewed is loaded first; otherwise the previous one
  // would be exported.
  if (model.reloadNeeded) reload();
  const std::string caption = viewer_text::ErrorCaption.in(frenchUi);
  if (model.firstSlot.sampleCount() == 0) {
    messageBox(frenchUi ? "Aucun enregistrement \xC3\xA0 exporter." : "No recording to export.", caption,
               platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  const kartivo::exporting::ExportResult result = kartivo::exporting::exportBesideLog(model);
  // failed holds the path that could not be written and is empty on success.
  if (!result.failed.empty()) {
    messageBox((frenchUi ? "Impossible d'\xC3\xA9" "crire " : "Cannot write ") + result.failed, caption,
               platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  std::string text = frenchUi ? "Export\xC3\xA9 :" : "Exported:";
  for (const std::string& path : result.written) text += "\n" + path;
  messageBox(text, frenchUi ? "Exporter" : "Export", platform::MessageButtons::Ok, platform::MessageIcon::Information);
}

// Unticking either box takes back both lines and clears both boxes, so it does not matter which
// one was used.
void CViewerDialog::restoreSectionLines(int /*box*/) {
  // Only a replaced line has a saved one. Without the flag a default TrackLine would overwrite the
  // recording's own.
  if (startReplaced) model.startLine = savedStartLine;
  if (finishReplaced) model.finishLine = savedFinishLine;
  startReplaced = finishReplaced = false;
  model.sectionLines = false;
  setCheck(IdSectionStart, 0);
  setCheck(IdSectionEnd, 0);
  redoView();
}

// --- Legend and gearbox

void CViewerDialog::showLegend() {
  CLegendDialog legend(services, this);
  // The legend gets the address of the model's array, not a copy. The drawing code reads that
  // array at each paint, so a repaint is all that is needed after Ok.
  legend.seriesAvailable = &model.seriesAvailable;
  legend.frenchUi = frenchUi;
  if (legend.doModal() == platform::IdOk) {
    invalidate(true);
    update();
  }
}

void CViewerDialog::showGearbox() {
  // Any other way of closing leaves the model's settings alone.
  if (gearboxDialog.doModal() != platform::IdOk) return;
  model.gearSettings = gearboxDialog.settings;
  if (model.recomputeGears()) {
    // The new gear series is drawn at once.
    invalidate(true);
    update();
  }
}

// --- Painting

int CViewerDialog::graphTextHeight() const { return std::max(1, scaled(15)); }

void CViewerDialog::computeAreas() {
  const platform::Rect area = controlRect(IdLapList);
  // The handheld's margins, or more where the labels of a larger font need them: three
  // digits beside the speed axis, a line of text above and below the plot.
  const int h = graphTextHeight();
  // With a text height of 15 the left margin is max(22, 37) = 37, the top and bottom max(15, 20) =
  // 20 and the right max(25, 15) = 25.
  plotRect = {area.left + std::max(22, h * 2 + h / 2), area.top + std::max(15, h + h / 3), area.right - std::max(25, h),
              area.bottom - std::max(15, h + h / 3)};
  // The track view gives the plot the whole area (one scale, the circuit centred in it); under
  // the speed graphs it keeps a square at the plot's corner.
  trackRect = viewType == 1 ? area : plotRect;
  if (viewType == 1) {
    // Room for the colour legend below the plot.
    if (trackColouring != TrackColouring::Plain) trackRect.bottom -= h + 2 * std::max(2, h / 5);
    return;
  }
  // A very small window can give the plot a negative width or height; the square then shrinks to
  // nothing.
  const int side = std::max(0, std::min(trackRect.width(), trackRect.height()));
  trackRect.right = trackRect.left + side;
  trackRect.bottom = trackRect.top + side;
}

// The order carries the data: computeAreas gives the rectangles, updateTraces the comparison that
// the curves and colours use, and drawTrack the frame that turns ground points into pixels. The
// marks come last, since they save the pixels below them and those must belong to the finished
// picture.
void CViewerDialog::onPaint(Canvas& canvas) {
  if (graphMode != 1) return;
  computeAreas();
  forgetMarks();  // the marks' pixels are painted over
  updateTraces();
  drawTrack(canvas);
  if (viewType == 1) drawColourLegend(canvas);
  if (viewType == 2 || viewType == 3) drawSpeedGraphs(canvas, viewType);
  if (viewType == 2 || viewType == 3) drawSeriesScales(canvas);
  if (viewType == 3) drawDelta(canvas);
  if (model.firstSlot.hasSeries(GpsSpeedSeries) && model.lapsChosen()) placeAllMarks(canvas, sliderPos(IdCursorSlider));
}

void CViewerDialog::drawTrackLines(Canvas& canvas) {
  if (!trackFrame.valid || !plane.isSet()) return;
  const RecordingSlot& origin = model.firstSlot.sampleCount() > 0 ? model.firstSlot : model.secondSlot;
  if (origin.latitude.empty()) return;
  // Converting the planar values back takes an altitude and a hemisphere, which the lines do not
  // carry. Both come from a recording's first sample; without altitudes 0 is used.
  const double altitude = origin.altitude.empty() ? 0 : origin.altitude[0];
  const bool north = origin.latitude[0] >= 0;
  const auto pixel = [&](PlanarPoint p) {
    return Point{toPixel(trackFrame.x(trackRect.left, p.X)), toPixel(trackFrame.y(trackRect.top, p.Y))};
  };
  const auto segment = [&](PlanarPoint a, PlanarPoint b) {
    const Point pa = pixel(a), pb = pixel(b);
    canvas.moveTo(pa.x, pa.y);
    canvas.lineTo(pb.x, pb.y);
  };
  // The stored lines are in the files' planar values: back to the ground through latitude
  // and longitude.
  const auto planar = [&](const TrackLine& line) {
    // An undefined line, or one with an end that cannot be converted, is left out.
    double latA = 0, lonA = 0, latB = 0, lonB = 0;
    if (line.isUndefined() || !planarToGeodetic(line.xA, line.yA, altitude, north, latA, lonA) ||
        !planarToGeodetic(line.xB, line.yB, altitude, north, latB, lonB))
      return;
    segment(plane.toLocal(latA, lonA), plane.toLocal(latB, lonB));
  };
  // selectPen returns the pen it replaces. Only this first one is kept, for handing the canvas
  // back as it was.
  const Pen previous = canvas.selectPen(Pen{platform::black, TrackLineWidth, PenStyle::Solid});
  planar(model.startLine);
  // Where start and finish are one line, it is drawn once.
  if (!model.finishLine.isUndefined() && !sameLine(model.startLine, model.finishLine)) planar(model.finishLine);
  canvas.selectPen(Pen{splitColor, TrackLineWidth, PenStyle::Solid});
  // Splits are already latitude and longitude, so they go onto the plane without the conversion
  // above.
  for (const GeodeticLine& g : model.splits)
    segment(plane.toLocal(g.latitudeA, g.longitudeA), plane.toLocal(g.latitudeB, g.longitudeB));
  canvas.selectPen(previous);
}

void CViewerDialog::drawTrack(Canvas& canvas) {
  // Cleared first, because the marks and lines test valid: after an early return below they must
  // not use the frame of an earlier paint.
  trackFrame = TrackFrame();
  std::size_t first[2], last[2];
  bool drawn[2];
  drawn[0] = shownRange(1, first[0], last[0]);
  drawn[1] = shownRange(2, first[1], last[1]);
  // Slot 1 is the reference: without it slot 2 is not drawn either.
  if (!drawn[0]) return;
  PlanarExtent extent;
  for (int s = 0; s < 2; ++s) {
    if (!drawn[s]) continue;
    const std::vector<PlanarPoint>& g = paths[static_cast<std::size_t>(s)].ground;
    // A path shorter than the range would be read past its end, so that slot is left out of the
    // drawing.
    if (last[s] >= g.size()) {
      drawn[s] = false;
      continue;
    }
    extent.add(g, first[s], last[s]);
  }
  // The extent covers both laps, so they share one scale and position and can be compared on the
  // drawing.
  trackFrame = fitTrackFrame(extent, trackRect.width(), trackRect.height());
  if (!trackFrame.valid) return;

  drawTrackLines(canvas);
  const Pen previous = canvas.selectPen(Pen{});
  // Slot 1's lap drawn last, over slot 2's.
  const std::vector<Color> colours = lapColours();
  for (int s : {1, 0}) {
    if (!drawn[s]) continue;
    canvas.selectPen(Pen{s == 0 ? red : green, TrackLapWidth, PenStyle::Solid});
    if (s == 0 && !colours.empty()) {
      // One colour for each stretch from sample i to i + 1, hence the stop before last. The
      // positions come from markPosition, so the cursor mark later lies exactly on the line. It
      // cannot fail here: the frame is valid and the range lies within the path.
      for (std::size_t i = first[s]; i < last[s]; ++i) {
        Point a, b;
        markPosition(1, 1, i, a);
        markPosition(1, 1, i + 1, b);
        canvas.selectPen(
            Pen{colours[std::min(i - first[s], colours.size() - 1)], TrackLapWidth + 1, PenStyle::Solid});
        canvas.moveTo(a.x, a.y);
        canvas.lineTo(b.x, b.y);
      }
      continue;
    }
    // In a single colour the lap is one polyline with last included; the first sample only moves
    // the pen.
    for (std::size_t i = first[s]; i <= last[s]; ++i) {
      Point at;
      markPosition(1, s + 1, i, at);
      if (i == first[s]) {
        canvas.moveTo(at.x, at.y);
      } else {
        canvas.lineTo(at.x, at.y);
      }
    }
  }
  canvas.selectPen(previous);
}

// The value at the top of the plot for a series, common to both slots so that their curves can be
// compared. It is the larger of the two laps' stored maxima and is at least 1, as callers divide
// by it.
double CViewerDialog::seriesScale(int series) const {
  const auto k = static_cast<std::size_t>(series);
  double v = 1;
  if (model.firstSlot.designatesLap(model.lapIndex1) &&
      static_cast<std::size_t>(model.lapIndex1) < model.firstSlot.lapMaximum[k].size())
    v = model.firstSlot.lapMaximum[k][static_cast<std::size_t>(model.lapIndex1)];
  if (model.secondSlot.designatesLap(model.lapIndex2) &&
      static_cast<std::size_t>(model.lapIndex2) < model.secondSlot.lapMaximum[k].size())
    v = std::max(v, static_cast<double>(model.secondSlot.lapMaximum[k][static_cast<std::size_t>(model.lapIndex2)]));
  // A recording without a lap, drawn whole: its highest value.
  for (int s = 1; s <= 2; ++s) {
    std::size_t first = 0, last = 0;
    const std::vector<double>& values = slot(s).seriesValue[k];
    // A slot with a chosen lap was dealt with above. What passes this test is a recording without
    // laps, whose range is all its samples.
    if (chosenLap(s, first, last) || !shownRange(s, first, last) || values.empty()) continue;
    // Values are rounded to whole numbers, so 87.5 counts as 88. Those that are not finite are
    // skipped, or one of them could spoil the scale.
    for (std::size_t i = first; i <= last && i < values.size(); ++i)
      if (std::isfinite(values[i])) v = std::max(v, std::trunc(values[i] + 0.5));
  }
  return std::max(v, 1.0);  // a series logged as 0 throughout still has a scale
}

// The longer of the two shown times, in hundredths, at least 1 because it is a divisor. Both slots
// share it: with laps of 6000 and 6300 the first curve ends at 6000 / 6300, about 95 % of the
// width.
double CViewerDialog::timeSpan() const {
  double u = 1;
  for (int s = 1; s <= 2; ++s) {
    std::size_t first = 0, last = 0;
    if (shownRange(s, first, last)) u = std::max(u, elapsed(slot(s), first, last));
  }
  return u;
}

// Each slot's own ground distance in metres, unlike timeSpan, so over distance both laps fill the
// full width. 1 stands in when there is no range or path, which keeps the division valid.
double CViewerDialog::pathSpan(int slotNumber) const {
  std::size_t first = 0, last = 0;
  const std::vector<double>& along = paths[static_cast<std::size_t>(slotNumber - 1)].along;
  if (!shownRange(slotNumber, first, last) || last >= along.size()) return 1;
  return std::max(1.0, along[last] - along[first]);
}

// Turns sample n, counted in the whole recording, into a pixel: type 1 on the track, 2 over time,
// 3 over distance. The last two need a chosen lap, since the position is measured from its first
// sample.
bool CViewerDialog::markPosition(int type, int slotNumber, std::size_t n, Point& at) const {
  const RecordingSlot& s = slot(slotNumber);
  const std::vector<PlanarPoint>& ground = paths[static_cast<std::size_t>(slotNumber - 1)].ground;
  if (type == 1) {
    if (!trackFrame.valid || n >= ground.size()) return false;
    at.x = toPixel(trackFrame.x(trackRect.left, ground[n].X));
    at.y = toPixel(trackFrame.y(trackRect.top, ground[n].Y));
    return true;
  }
  std::size_t first = 0, last = 0;
  const std::vector<double>& speed = s.seriesValue[GpsSpeedSeries];
  if (!chosenLap(slotNumber, first, last) || n < first || n >= speed.size() || n >= s.sampleCount()) return false;
  const double width = plotRect.width(), height = plotRect.height();
  double fraction = 0;
  if (type == 2) {
    fraction = elapsed(s, first, n) / timeSpan();
  } else if (!lapFraction(slotNumber, n, fraction)) {
    const std::vector<double>& along = paths[static_cast<std::size_t>(slotNumber - 1)].along;
    if (n >= along.size()) return false;
    fraction = (along[n] - along[first]) / pathSpan(slotNumber);
  }
  const double v = seriesScale(GpsSpeedSeries);
  at.x = plotRect.left + toPixel(fraction * width);
  // The scale's top value is at the plot's top and 0 at the bottom: with v = 120, a speed of 90
  // and a height of 200 the point lies (120 - 90) / 120 * 200 = 50 pixels down.
  at.y = plotRect.top + toPixel((v - speed[n]) / v * height);
  return true;
}

// Draws the axes, then the curves of the series marked Drawn, over time (type 2) or distance (type
// 3). The axes appear even when slot 1 has nothing to show.
void CViewerDialog::drawSpeedGraphs(Canvas& canvas, int type) {
  const platform::Rect& r = plotRect;
  const Pen axesPrevious = canvas.selectPen(Pen{});
  canvas.moveTo(r.left, r.bottom);
  canvas.lineTo(r.right, r.bottom);
  canvas.moveTo(r.left, r.bottom);
  canvas.lineTo(r.left, r.top);
  canvas.selectPen(axesPrevious);
  std::size_t first1 = 0, last1 = 0;
  if (!shownRange(1, first1, last1)) return;
  const double width = r.width(), height = r.height();
  canvas.setTransparentText(true);
  canvas.setTextColor(platform::black);

  for (int k = 0; k < SeriesCount; ++k) {
    if (model.seriesAvailable[static_cast<std::size_t>(k)] != CViewerModel::Drawn) continue;
    const double v = seriesScale(k);
    const double u = timeSpan();
    // Grid, labels and units belong to the speed series, so they are drawn only when it is.
    if (k == GpsSpeedSeries) {
      const Pen previousPen = canvas.selectPen(Pen{gridColor, 1, PenStyle::Dash});
      const platform::Font previousFont = canvas.selectFont(platform::Font{"Arial", graphTextHeight(), 0});
      // Every label inside the drawing area: speeds right-aligned against their axis, the
      // titles inside the area's corners.
      const platform::Rect area = controlRect(IdLapList);
      const int gap = std::max(2, graphTextHeight() / 5);
      const long top = kartivo::saturatingCast<long>(v);
      // A quarter of the top value in whole steps: for 130 the step is 32 and the lines are at 32,
      // 64, 96 and 128. Below 4 the quarter would be 0, so the step is held at 1.
      const long step = std::max(1L, top / 4);
      for (long i = 1; i <= top / step; ++i) {
        const long value = i * step;
        const int y = r.top + toPixel((v - static_cast<double>(value)) / v * height);
        canvas.moveTo(r.left, y);
        canvas.lineTo(r.right, y);
        const std::string label = number(value);
        const platform::Size size = canvas.textSize(label);
        canvas.drawText(std::max(area.left, r.left - gap - size.width), std::max(area.top, y - size.height / 2), label);
      }
      canvas.drawText(area.left + gap, area.top, frenchUi ? "vitesse (km/h)" : "speed (km/h)");
      const std::string unit = type == 2 ? "t(s)" : "d(m)";
      const platform::Size unitSize = canvas.textSize(unit);
      canvas.drawText(area.right - gap - unitSize.width, r.bottom - gap - unitSize.height, unit);
      // Time in hundredths, or slot 1's distance in metres.
      // Time in hundredths, or the table's distance of slot 1's lap.
      const double distance = model.firstSlot.lapDistance.empty() || !model.firstSlot.designatesLap(model.lapIndex1)
                                  ? std::round(pathSpan(1))
                                  : model.firstSlot.lapDistance[static_cast<std::size_t>(model.lapIndex1)];
      const long span = kartivo::saturatingCast<long>(type == 2 ? u : std::max(1.0, distance));
      // For a span of 6540 hundredths the step is 1308. The lines fall at 1308 to 6540 and, with
      // the fraction dropped, are labelled 13, 26, 39, 52 and 65 seconds.
      const long across = std::max(1L, span / 5);
      for (long i = 1; i <= span / across; ++i) {
        const long t = i * across;
        const int x = r.left + toPixel(static_cast<double>(t) / static_cast<double>(span) * width);
        canvas.moveTo(x, r.top);
        canvas.lineTo(x, r.bottom);
        const std::string label = number(type == 2 ? t / 100 : t);
        const platform::Size size = canvas.textSize(label);
        canvas.drawText(std::min(x - size.width / 2, area.right - size.width), r.bottom + gap / 2, label);
      }
      canvas.selectPen(previousPen);
      canvas.selectFont(previousFont);
    }
    // Slot 1 comes second, so its solid line lies over slot 2's dashes.
    for (int s : {2, 1}) {
      std::size_t first = 0, last = 0;
      const RecordingSlot& from = slot(s);
      const std::vector<double>& values = from.seriesValue[static_cast<std::size_t>(k)];
      // A series the recording does not hold, or not up to the end of the range, is skipped.
      if (!shownRange(s, first, last) || values.size() <= last) continue;
      const std::vector<double>& along = paths[static_cast<std::size_t>(s - 1)].along;
      if (type == 3 && along.size() <= last) continue;
      // Only the speed has the slots' colours. Another series has one colour for both slots, which
      // are then told apart by solid and dashed lines.
      const Color color = k == GpsSpeedSeries ? (s == 1 ? red : green) : seriesColor(k);
      const Pen previous = canvas.selectPen(Pen{color, 1, s == 1 ? PenStyle::Solid : PenStyle::Dash});
      // Over time both slots are divided by the same span; over distance each is divided by its
      // own length, so both curves end at the right edge.
      const double span = type == 2 ? u : pathSpan(s);
      for (std::size_t i = first; i <= last; ++i) {
        double fraction = 0;
        if (type == 2) {
          fraction = elapsed(from, first, i) / span;
        } else if (!lapFraction(s, i, fraction)) {
          fraction = (along[i] - along[first]) / span;
        }
        const int x = r.left + toPixel(fraction * width);
        const int y = r.top + toPixel((v - values[i]) / v * height);
        if (i == first) {
          canvas.moveTo(x, y);
        } else {
          canvas.lineTo(x, y);
        }
      }
      canvas.selectPen(previous);
    }
  }
}

// --- Cursor

void CViewerDialog::forgetMarks() {
  // Drops the saved pixels without painting them back. Once the picture has been redrawn, putting
  // them back would stamp old patches on it.
  for (auto& byType : marks)
    for (CursorMark& mark : byType) mark = CursorMark();
}

// Moves the 5 by 5 pixel marks of one view type: old patches are put back, the new places found,
// then the marks painted. An x of -1 means that no mark stands. Track marks and graph marks are
// kept apart by type, as views 2 and 3 show both. The speeds found are left in speed for the
// readout.
void CViewerDialog::placeMarks(Canvas& canvas, int type, int position, double speed[2]) {
  auto& byType = marks[static_cast<std::size_t>(type)];
  for (CursorMark& mark : byType) {
    if (mark.x == -1) continue;
    // i runs through the square row by row: i = 7 is column 2 of row 1, the pixel just above the
    // centre.
    for (int i = 0; i < 25; ++i) canvas.setPixel(mark.x - 2 + i % 5, mark.y - 2 + i / 5, mark.under[i]);
    mark = CursorMark();
  }
  for (int s : {2, 1}) {
    CursorMark& mark = byType[static_cast<std::size_t>(s - 1)];
    std::size_t first = 0, last = 0;
    if (!chosenLap(s, first, last) || position < 0) continue;
    const std::size_t n = first + static_cast<std::size_t>(position);
    const std::vector<double>& speeds = slot(s).seriesValue[GpsSpeedSeries];
    Point at;
    // Slot 2's mark goes to the place matched to slot 1's position. Without a match it falls back
    // to the same number of samples from its own lap's start.
    if (const kartivo::LapPlace* place = s == 2 ? matchedPlace(position) : nullptr) {
      // Slot 2 where slot 1 is.
      speed[1] = valueAt(traces[1], *place, speeds);
      // The speed is already set, so the readout has it even when no mark can be placed.
      if (!matchedMarkPosition(type, *place, at)) continue;
    } else {
      if (n >= speeds.size()) continue;
      speed[s - 1] = speeds[n];
      if (!markPosition(type, s, n, at)) continue;
    }
    mark.x = at.x;
    mark.y = at.y;
  }
  // Both marks keep what lay under them before either is painted.
  for (int s : {2, 1}) {
    // If slot 2's mark were painted first, an overlapping patch of slot 1 would save its green
    // pixels and bring them back at the next move.
    CursorMark& mark = byType[static_cast<std::size_t>(s - 1)];
    if (mark.x == -1) continue;
    for (int i = 0; i < 25; ++i) mark.under[i] = canvas.pixel(mark.x - 2 + i % 5, mark.y - 2 + i / 5);
  }
  for (int s : {2, 1}) {
    const CursorMark& mark = byType[static_cast<std::size_t>(s - 1)];
    if (mark.x == -1) continue;
    for (int i = 0; i < 25; ++i) canvas.setPixel(mark.x - 2 + i % 5, mark.y - 2 + i / 5, s == 1 ? red : green);
  }
}

// Puts the marks at a cursor position and rebuilds the text beside them. A slot for which no speed
// is found reads 0.
void CViewerDialog::placeAllMarks(Canvas& canvas, int position) {
  double speed[2] = {0, 0};
  if (viewType >= 1 && viewType <= 3) placeMarks(canvas, 1, position, speed);
  if (viewType == 2 || viewType == 3) placeMarks(canvas, viewType, position, speed);
  cursorText = format("%.0f/%.0f km/h", speed[0], speed[1]);
  // The sign is printed for gains and losses alike: 0.254 reads "+0.25 s". Where the comparison
  // has no value the part is left out.
  if (double delta = 0; deltaAt(position, delta)) cursorText += format(" %+.2f s", delta, 0);
  if (viewType == 2 || viewType == 3) cursorText += seriesAtCursor(position);
  setText(IdCursorText, cursorText);
}

// Paints the marks directly instead of asking for a repaint, so dragging the slider does not
// redraw the curves. The conditions are those under which onPaint places marks, and scroll codes
// other than the two thumb ones are ignored.
void CViewerDialog::moveCursor(ScrollCode code, int position) {
  if (code != ScrollCode::ThumbPosition && code != ScrollCode::ThumbTrack) return;
  if (graphMode != 1 || !model.firstSlot.hasSeries(GpsSpeedSeries) || !model.lapsChosen()) return;
  std::unique_ptr<Canvas> canvas = clientCanvas();
  if (!canvas) return;
  // A lap may have been chosen since the last paint; when nothing has changed this returns early.
  updateTraces();
  placeAllMarks(*canvas, position);
}

void CViewerDialog::onHScroll(int id, ScrollCode code, int position) {
  if (id == IdCursorSlider) moveCursor(code, position);
}

void CViewerDialog::stepBack() {
  const int p = sliderPos(IdCursorSlider);
  if (p <= 0) return;
  sliderSetPos(IdCursorSlider, p - 1);
  // The position is read back, so the marks follow what the slider has accepted.
  moveCursor(ScrollCode::ThumbPosition, sliderPos(IdCursorSlider));
}

void CViewerDialog::stepForward() {
  const int p = sliderPos(IdCursorSlider);
  // The count becomes an int before 2 is taken off: without samples the limit is -2, where an
  // unsigned count would wrap to a huge number.
  if (p >= static_cast<int>(model.firstSlot.sampleCount()) - 2) return;
  sliderSetPos(IdCursorSlider, p + 1);
  moveCursor(ScrollCode::ThumbPosition, sliderPos(IdCursorSlider));
}

// --- Laps compared place by place

void CViewerDialog::updateTraces() {
  // Called at each paint and cursor move, so the traces are rebuilt only when the key differs. It
  // holds the lap indexes, their sample ranges and the sample counts; moved section lines show up
  // in it through the new ranges.
  TraceKey key;
  key.lap1 = model.lapIndex1;
  key.lap2 = model.lapIndex2;
  const bool lap1 = chosenLap(1, key.first1, key.last1), lap2 = chosenLap(2, key.first2, key.last2);
  key.samples1 = model.firstSlot.sampleCount();
  key.samples2 = model.secondSlot.sampleCount();
  if (tracesBuilt_ && key == traceKey_) return;
  traceKey_ = key;
  tracesBuilt_ = true;
  // A slot without a chosen lap gets an empty trace, and the comparison is made all the same, so
  // none is left over from earlier laps.
  traces[0] = lap1 ? modelLapTrace(model, 1, model.lapIndex1, plane) : LapTrace();
  traces[1] = lap2 ? modelLapTrace(model, 2, model.lapIndex2, plane) : LapTrace();
  comparison = compareLaps(traces[0], traces[1]);
}

// The places are indexed like the slider, by samples from the start of slot 1's lap. The pointer
// leads into comparison and holds only until updateTraces rebuilds it; null means outside the lap
// or no match.
const kartivo::LapPlace* CViewerDialog::matchedPlace(int position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= comparison.places.size()) return nullptr;
  const kartivo::LapPlace& place = comparison.places[static_cast<std::size_t>(position)];
  return place.found ? &place : nullptr;
}

// False past the end of the comparison, as when the slider runs on for a longer lap in slot 2.
// seconds is then left as it was.
bool CViewerDialog::deltaAt(int position, double& seconds) const {
  if (position < 0 || static_cast<std::size_t>(position) >= comparison.delta.size()) return false;
  seconds = comparison.delta[static_cast<std::size_t>(position)].seconds;
  return true;
}

// The share of the lap driven at recording sample n: 450 m into a lap of 1200 m gives 0.375. n is
// compared with firstSample before the subtraction, which is unsigned and would wrap.
bool CViewerDialog::lapFraction(int slotNumber, std::size_t n, double& fraction) const {
  const LapTrace& trace = traces[static_cast<std::size_t>(slotNumber - 1)];
  if (!trace.usable() || n < trace.firstSample || n - trace.firstSample >= trace.lap.size()) return false;
  fraction = trace.lap.metres()[n - trace.firstSample] / trace.lap.length();
  return true;
}

// The counterpart of markPosition for slot 2, whose matched place usually lies between two
// samples. The place names a segment and how far along it the point is.
bool CViewerDialog::matchedMarkPosition(int type, const kartivo::LapPlace& place, Point& at) const {
  const LapTrace& trace = traces[1];
  if (type == 1) {
    if (!trackFrame.valid) return false;
    const PlanarPoint p = placePoint(trace, place);
    at.x = toPixel(trackFrame.x(trackRect.left, p.X));
    at.y = toPixel(trackFrame.y(trackRect.top, p.Y));
    return true;
  }
  const RecordingSlot& s = slot(2);
  const std::size_t first = trace.firstSample;
  // Both clock readings below are held to lastSample, so this one test covers them.
  if (trace.lastSample >= s.sampleCount()) return false;
  double fraction = place.fraction;
  if (type == 2) {
    // The clock between the two samples of the place's segment.
    const double a = elapsed(s, first, std::min(first + place.segment, trace.lastSample));
    const double b = elapsed(s, first, std::min(first + place.segment + 1, trace.lastSample));
    fraction = (a + (b - a) * std::clamp(place.along, 0.0, 1.0)) / timeSpan();
  }
  const double v = seriesScale(GpsSpeedSeries);
  at.x = plotRect.left + toPixel(fraction * plotRect.width());
  at.y = plotRect.top + toPixel((v - valueAt(trace, place, s.seriesValue[GpsSpeedSeries])) / v * plotRect.height());
  return true;
}

void CViewerDialog::drawDelta(Canvas& canvas) {
  if (comparison.delta.empty() || !traces[0].usable()) return;
  const platform::Rect& r = plotRect;
  // A round scale both sides of zero: the largest difference fits.
  double largest = 0;
  for (const DeltaPoint& p : comparison.delta) largest = std::max(largest, std::abs(p.seconds));
  // The first step that holds the largest difference is taken: 0.34 s gives a scale of 0.5. Above
  // 100 s the scale stays at 100 and yOf holds the trace to the plot's edge.
  double scale = 0.1;
  for (const double step : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
    scale = step;
    if (largest <= step) break;
  }
  const double mid = r.top + r.height() / 2.0, half = r.height() / 2.0;
  // Zero lies at mid-height and positive values above it: at a scale of 0.5 and a half height of
  // 100 pixels, 0.25 s is 50 pixels above the middle.
  const auto yOf = [&](double seconds) { return toPixel(mid - std::clamp(seconds / scale, -1.0, 1.0) * half); };
  const Color color = deltaColor;
  const Pen previousPen = canvas.selectPen(Pen{color, 1, PenStyle::Dash});
  canvas.moveTo(r.left, yOf(0));
  canvas.lineTo(r.right, yOf(0));
  canvas.selectPen(Pen{color, 1, PenStyle::Solid});
  canvas.moveTo(r.right, r.top);
  canvas.lineTo(r.right, r.bottom);
  // Labels inside the frame, against the right axis.
  const platform::Font previousFont = canvas.selectFont(platform::Font{"Arial", graphTextHeight(), 0});
  canvas.setTransparentText(true);
  canvas.setTextColor(color);
  const int gap = std::max(2, graphTextHeight() / 5);
  for (const double value : {scale, 0.0, -scale}) {
    // Scales below 1 need a decimal, or 0.5 would be printed as a whole number; a scale of 2 reads
    // "+2".
    const std::string label = value == 0 ? "0" : format(scale < 1 ? "%+.1f" : "%+.0f", value, 0);
    const platform::Size size = canvas.textSize(label);
    // Each label is centred on its value; clamping keeps the top and bottom ones inside the plot.
    const int y = std::clamp(yOf(value) - size.height / 2, r.top, r.bottom - size.height);
    // The lowest one left of the distance unit in the corner.
    const int beside = value < 0 ? canvas.textSize("d(m)").width + gap : 0;
    canvas.drawText(r.right - gap - beside - size.width, y, label);
  }
  const std::string title = frenchUi ? "\xC3\xA9" "cart (s)" : "delta (s)";
  const platform::Rect area = controlRect(IdLapList);
  canvas.drawText(area.right - gap - canvas.textSize(title).width, area.top, title);
  canvas.setTextColor(platform::black);
  canvas.selectFont(previousFont);
  // The trace, over slot 1's lap distance as its speed curve.
  canvas.selectPen(Pen{color, 2, PenStyle::Solid});
  const double length = traces[0].lap.length();
  for (std::size_t i = 0; i < comparison.delta.size(); ++i) {
    const int x = r.left + toPixel(comparison.delta[i].metres / length * r.width());
    const int y = yOf(comparison.delta[i].seconds);
    if (i == 0) {
      canvas.moveTo(x, y);
    } else {
      canvas.lineTo(x, y);
    }
  }
  // previousPen is from the first selection above, so the canvas gets back the pen it came with.
  canvas.selectPen(previousPen);
}

// --- Scales of the engine series

void CViewerDialog::drawSeriesScales(Canvas& canvas) {
  std::size_t first = 0, last = 0;
  if (!chosenLap(1, first, last)) return;
  // Each shown engine series runs from 0 at the bottom to its lap maximum at the top: the
  // range is written in its colour, one line per series, inside the plot's top-left corner.
  const int h = graphTextHeight(), gap = std::max(2, h / 5);
  const platform::Font previousFont = canvas.selectFont(platform::Font{"Arial", h, 0});
  canvas.setTransparentText(true);
  int y = plotRect.top + gap;
  // The loop also ends when the next line would leave the plot, so in a low window the last series
  // have no label.
  for (int k = 1; k < SeriesCount && y + h <= plotRect.bottom; ++k) {
    if (model.seriesAvailable[static_cast<std::size_t>(k)] != CViewerModel::Drawn) continue;
    std::string label;
    // The series number is also the OBD parameter number. One without a label is shown by number,
    // such as "#12: 0 - 87".
    if (!obdParamLabel(static_cast<std::uint8_t>(k), label, frenchUi) || label.empty()) label = "#" + number(k);
    label += format(": 0 - %.0f", seriesScale(k), 0);
    canvas.setTextColor(seriesColor(k));
    canvas.drawText(plotRect.left + gap, y, label);
    y += canvas.textSize(label).height;
  }
  canvas.setTextColor(platform::black);
  canvas.selectFont(previousFont);
}

// Builds " | label a/b" for each engine series shown. Slot 1 is read at the cursor's sample, slot
// 2 at the matched place or, without one, at the same count from its own start, as in placeMarks.
std::string CViewerDialog::seriesAtCursor(int position) const {
  std::string out;
  std::size_t first1 = 0, last1 = 0, first2 = 0, last2 = 0;
  if (position < 0 || !chosenLap(1, first1, last1) || !chosenLap(2, first2, last2)) return out;
  const kartivo::LapPlace* place = matchedPlace(position);
  for (int k = 1; k < SeriesCount; ++k) {
    if (model.seriesAvailable[static_cast<std::size_t>(k)] != CViewerModel::Drawn) continue;
    const std::vector<double>& v1 = model.firstSlot.seriesValue[static_cast<std::size_t>(k)];
    const std::vector<double>& v2 = model.secondSlot.seriesValue[static_cast<std::size_t>(k)];
    const std::size_t n1 = first1 + static_cast<std::size_t>(position), n2 = first2 + static_cast<std::size_t>(position);
    // NAN marks a value that is not there. It fails the comparison in value() below and so reads
    // "-" too.
    const double a = n1 < v1.size() ? v1[n1] : NAN;
    const double b = place ? (v2.empty() ? NAN : valueAt(traces[1], *place, v2)) : n2 < v2.size() ? v2[n2] : NAN;
    std::string label;
    if (!obdParamLabel(static_cast<std::uint8_t>(k), label, frenchUi) || label.empty()) label = "#" + number(k);
    // No engine channel reaches a billion: a damaged log's value reads "-", not 300 digits.
    const auto value = [](double x) { return std::fabs(x) < 1e9 ? format("%.0f", x, 0) : std::string("-"); };
    out += " | " + label + " " + value(a) + "/" + value(b);
  }
  return out;
}

// --- The track coloured

namespace {

// A straight blend from a at 0 to b at 1. The difference may be negative, and the result is
// rounded: halfway from 0 to 255 is 127.5, which gives 128.
Color mix(Color a, Color b, double f) {
  f = std::clamp(f, 0.0, 1.0);
  const auto part = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
  return rgb(part(a.red, b.red), part(a.green, b.green), part(a.blue, b.blue));
}

// Slow to fast: blue, green, yellow, red.
Color speedColour(double f) {
  // Each third is stretched to 0 to 1 for its own pair of colours: 0.5 gives 0.5 * 3 - 1 = 0.5,
  // halfway from green to yellow, which is (120, 200, 0).
  f = std::clamp(f, 0.0, 1.0);
  if (f < 1.0 / 3) return mix(rgb(0, 60, 255), rgb(0, 200, 0), f * 3);
  if (f < 2.0 / 3) return mix(rgb(0, 200, 0), rgb(240, 200, 0), f * 3 - 1);
  return mix(rgb(240, 200, 0), rgb(230, 0, 0), f * 3 - 2);
}

// -1 (time lost) to 1 (time gained): red, grey, green.
Color deltaColour(double f) {
  // mix holds the share to 1, so anything beyond -1 or 1 keeps the full colour.
  const Color even = rgb(150, 150, 150);
  return f < 0 ? mix(even, rgb(230, 0, 0), -f) : mix(even, rgb(0, 180, 0), f);
}

// Seconds gained per metre beyond which a segment has the full colour: 0.1 s in 50 m.
constexpr double FullGainPerMetre = 0.002;
// The reach on each side of a segment, so a gain is averaged over some 40 m, and over less at the
// ends of the lap.
constexpr double GainWindowMetres = 20;

}  // namespace

void CViewerDialog::chooseColouring(TrackColouring colouring) {
  // Choosing the active colouring again turns it off.
  trackColouring = trackColouring == colouring ? TrackColouring::Plain : colouring;
  invalidate(true);
  update();
}

// One colour for each stretch between neighbouring samples of slot 1's lap, last - first in all.
// An empty result means the lap is drawn plain, and drawTrack and drawColourLegend both go by
// that.
std::vector<Color> CViewerDialog::lapColours() const {
  std::size_t first = 0, last = 0;
  if (trackColouring == TrackColouring::Plain || !chosenLap(1, first, last) || last <= first) return {};
  std::vector<Color> out(last - first);
  if (trackColouring == TrackColouring::Speed) {
    const std::vector<double>& speed = model.firstSlot.seriesValue[GpsSpeedSeries];
    if (speed.size() <= last) return {};
    // The + 1 on the end brings the last sample into the search, since the end of a range is
    // exclusive.
    const auto [low, high] = std::minmax_element(speed.begin() + static_cast<std::ptrdiff_t>(first),
                                                 speed.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    // At least 1, so a lap at constant speed does not divide by zero. With 40 to 120 km/h, a
    // stretch from 60 to 64 has the mean 62 and the share 22 / 80 = 0.275.
    const double range = std::max(1.0, *high - *low);
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = speedColour(((speed[first + i] + speed[first + i + 1]) / 2 - *low) / range);
    return out;
  }
  const std::vector<DeltaPoint>& d = comparison.delta;
  // The comparison must have one point per sample, one more than the stretches; otherwise index i
  // would mean different places in the two.
  if (d.size() != out.size() + 1) return {};
  // The time gained over GainWindowMetres either side: the fixes' noise does not flicker.
  std::size_t a = 0, b = 0;
  // a and b are the ends of a window that slides along with i. Neither moves back, so the whole
  // lap takes one pass however many samples it has.
  for (std::size_t i = 0; i < out.size(); ++i) {
    while (a < i && d[a].metres < d[i].metres - GainWindowMetres) ++a;
    // The window takes in at least the stretch itself, even where samples are further apart than
    // the reach.
    b = std::max(b, i + 1);
    while (b + 1 < d.size() && d[b + 1].metres <= d[i + 1].metres + GainWindowMetres) ++b;
    const double metres = d[b].metres - d[a].metres;
    // 0.04 s gained over 40 m is 0.001 s per metre, half the full gain, so half-way to green. A
    // window without length, with the car standing, counts as no gain.
    const double gain = metres > 0 ? (d[b].seconds - d[a].seconds) / metres : 0;
    out[i] = deltaColour(gain / FullGainPerMetre);
  }
  return out;
}

void CViewerDialog::drawColourLegend(Canvas& canvas) {
  // The same test as in drawTrack, so the legend appears only with a coloured lap.
  if (lapColours().empty()) return;
  const platform::Rect area = controlRect(IdLapList);
  const int h = graphTextHeight(), gap = std::max(2, h / 5);
  const platform::Font previousFont = canvas.selectFont(platform::Font{"Arial", h, 0});
  std::string low, high;
  if (trackColouring == TrackColouring::Speed) {
    std::size_t first = 0, last = 0;
    // The result needs no test: lapColours returned colours, so the lap is chosen and the speeds
    // reach its last sample.
    chosenLap(1, first, last);
    const std::vector<double>& speed = model.firstSlot.seriesValue[GpsSpeedSeries];
    const auto [a, b] = std::minmax_element(speed.begin() + static_cast<std::ptrdiff_t>(first),
                                            speed.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    low = format("%.0f km/h", *a, 0);
    high = format("%.0f km/h", *b, 0);
  } else {
    low = frenchUi ? "perdu 0,1 s/50 m" : "lost 0.1 s/50 m";
    high = frenchUi ? "gagn\xC3\xA9" : "gained";
  }
  // A strip along the bottom of the area, the scale's ends written beside it.
  const int lowWidth = canvas.textSize(low).width, highWidth = canvas.textSize(high).width;
  // If the texts leave no room, right is not beyond left and the loop below draws no strip.
  const int left = area.left + lowWidth + 2 * gap, right = area.right - highWidth - 2 * gap;
  // With a text height of 15 the gap is 3 and the strip's middle 10 pixels above the bottom,
  // inside the 21 pixels that computeAreas keeps clear of the track.
  const int y = area.bottom - h / 2 - gap;
  const Pen previous = canvas.selectPen(Pen{});
  for (int x = left; x < right; ++x) {
    // Runs from 0 in the first column to 1 in the last; the divisor is held at 1 for a strip one
    // pixel wide. For the delta colours it is spread to -1 to 1.
    const double f = static_cast<double>(x - left) / std::max(1, right - left - 1);
    canvas.selectPen(Pen{trackColouring == TrackColouring::Speed ? speedColour(f) : deltaColour(f * 2 - 1), 1,
                         PenStyle::Solid});
    canvas.moveTo(x, y - h / 3);
    canvas.lineTo(x, y + h / 3);
  }
  canvas.selectPen(previous);
  canvas.setTransparentText(true);
  canvas.setTextColor(platform::black);
  canvas.drawText(area.left + gap, y - h / 2, low);
  canvas.drawText(right + gap, y - h / 2, high);
  canvas.selectFont(previousFont);
}

// --- Launcher

void CViewerLauncher::runViewer(platform::Dialog& owner, const ViewerRequest& request) {
  // A copy, so the requested folder applies to this viewer only. It is set before the dialog is
  // built, because the dialog's constructor already asks the services for the folder.
  platform::Services services = services_;
  services.programFolder = request.programFolder;
  CViewerDialog viewer(services, &owner);
  viewer.autoFullScreen = request.autoFullScreen;
  // Set before doModal, as onInitDialog writes this name into the first recording box.
  viewer.model.recordingName1 = request.trackName;
  viewer.doModal();
}
