#include "timing/timing_dialog.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "timing/lap_matcher.h"
#include "timing/timing_texts.h"

namespace {

using namespace resources::timing;
using timing_text::Text;

constexpr Text GpsPortError{"GPS : COM Port error.", "GPS : Problème port COM."};
constexpr Text PortError{"COM Port error.", "Problème port COM."};
constexpr Text GpsLost{"GPS lost", "GPS perdu"};
constexpr Text ObdLost{"OBD : adapter lost", "OBD : adaptateur perdu"};
constexpr const char* StopCaption = "Stop !";
constexpr const char* GoCaption = "Go !";

// The controls that get their English text when the device language is not French.
constexpr int EnglishControls[] = {IdSave,   IdLoad, IdSettings,   IdStart,        IdStopGo,       IdClose,
                                   IdFinish, IdView, IdSpeedLabel, IdLastLapLabel, IdBestLapLabel, IdRunningLapLabel};

// The large figures and their labels; the lap table takes their place while paused.
constexpr int FigureControls[] = {IdLastLap,      IdBestLap,      IdRunningLap,      IdSpeed,
                                  IdLastLapLabel, IdBestLapLabel, IdRunningLapLabel, IdSpeedLabel};

constexpr int LapColumnWidths[LapCellCount] = {20, 50, 40, 30, 30, 50, 80, 80};
constexpr int SectorColumnWidth = 40;
constexpr int BoundColumnWidth = 50;
constexpr timing_text::Text TimingInProgressText = timing_text::TimingInProgress;

// The large figures' font: Arial, bold (weight 800), its height from the speed figure's.
constexpr int BigFontWeight = 800;
constexpr int FullScreenHeightPercent = 85;
constexpr int WindowHeightPercent = 98;

constexpr platform::Color Red = platform::rgb(255, 0, 0);
constexpr platform::Color Green = platform::rgb(0, 255, 0);
constexpr platform::Color White = platform::rgb(255, 255, 255);

int buttonId(TimingButton button) {
  switch (button) {
    case TimingButton::Start: return IdStart;
    case TimingButton::Finish: return IdFinish;
    case TimingButton::Stop: return IdStopGo;
  }
  return platform::NoId;
}

}  // namespace

CTimingDialog::CTimingDialog(const ScreenServices& services, platform::Dialog* parent)
    : CDisplayDialog(resources::DialogTiming, parent),
      messages_(*this),
      session(*this, *this, services, messages_, SleepGapSeconds),
      timing(session.gpsParser, messages_, this) {
  timing.obdSource = &session.obdLink;
  session.pollObdOnAnswer = true;  // the log's OBD values as fresh as the adapter gives them
  timing.settings.programFolder = session.services().programFolder;
  dayMode = [this] { return session.settingsDialog.dayMode == 1; };
}

CTimingDialog::~CTimingDialog() { timing.closeLog(); }

// --- Initialisation

bool CTimingDialog::onInitDialog() {
  const int speedHeight = controlRect(IdSpeed).height();  // before anything is resized
  CDisplayDialog::onInitDialog();

  // At the size the screen opened with: the display dialog base scales it with the layout.
  const int height = -(speedHeight * (autoFullScreen ? FullScreenHeightPercent : WindowHeightPercent)) / 100;
  bigFont = platform::Font{"Arial", height, BigFontWeight};

  hideSoftKeyboard();
  listSetStyles(IdLapList, platform::StyleFullRow | platform::StyleGridLines);

  frenchUi = applyLanguage(*this, std::span<const int>(EnglishControls), false, session.services().lcid());
  timing.frenchUi = frenchUi;
  session.frenchUi = frenchUi;

  for (int i = 0; i < LapCellCount; ++i) {
    listInsertColumn(IdLapList, i, timing_text::LapColumns[i].in(frenchUi), LapColumnWidths[i], platform::Align::Right);
  }

  timing.resetRun();

  if (session.startGps()) {
    setTimer(TimingTimer, TimingTimerMs);
    session.startObd(true);
  } else {
    showSessionStatus(GpsPortError.in(frenchUi));  // said until a retry opens it
  }

  bringToTop();
  timing.askReloadResults();
  return true;
}

// --- Settings

void CTimingDialog::loadSettings(TimingSettings& s) {
  session.loadSettings();
  takeSettings(s);
  showTrackName(s.trackName);
}

// The window says which track it times, among the others of the desktop.
void CTimingDialog::showTrackName(const std::string& name) {
  setCaption(name.empty() ? std::string("Kartivo !") : "Kartivo - " + name);
}

// What the presenter works with, from the settings dialog's fields and the OBD option.
void CTimingDialog::takeSettings(TimingSettings& s) const {
  const CSettingsDialog& d = session.settingsDialog;
  s.programFolder = session.services().programFolder;
  s.trackName = d.trackName;
  // The default name is no track chosen: the circuit is then recognised where the car is.
  s.findCircuit = d.trackName == defaultTrackName(true) || d.trackName == defaultTrackName(false);
  s.separateFinish = d.separateFinish != 0;
  s.recordTracks = d.recordTracks != 0;
  s.appendLog = d.appendLog == 1;
  s.checkSignal = d.checkSignal != 0;
  s.obdEnabled = session.obdEnabled();
  s.hundredths = d.hundredths != 0;
}

// --- Timers

void CTimingDialog::onTimer(int id) {
  switch (id) {
    case GpsTimer: gpsTick(); break;
    case TimingTimer: timingStep(); break;
    case ObdTimer: obdTick(); break;
    default: break;
  }
  CDisplayDialog::onTimer(id);
}

void CTimingDialog::onReadable(int id) {
  if (id == GpsTimer) gpsTick();
  if (id == ObdTimer) {
    const bool wasOpen = session.obdLink.isOpen();
    session.obdReadable();
    if (wasOpen && session.obdLink.device.lost()) showSessionStatus(ObdLost.in(frenchUi));
  }
}

// An adapter that vanishes closes its port: said once, the log goes on without OBD values.
void CTimingDialog::obdTick() {
  const bool wasOpen = session.obdLink.isOpen();
  session.obdTick();
  if (wasOpen && session.obdLink.device.lost()) showSessionStatus(ObdLost.in(frenchUi));
}

// The step runs as soon as a fix is read, so the figures show it without waiting for the
// timing timer.
void CTimingDialog::gpsTick() {
  if (session.sleepDetected()) wakeFromSleep();
  session.readGps();
  if (!session.gpsFixes.empty()) timingStep();
}

void CTimingDialog::timingStep() {
  session.gpsFixes.consume([this](const GpsFix& fix) { timing.timingStep(fix); });
}

// The device was asleep: the run so far is offered for saving, then timing starts over on a
// reopened port.
void CTimingDialog::wakeFromSleep() {
  timing.askSaveResults();
  beep(platform::MessageIcon::None);
  timing.resetRun();
  session.gpsFixes.clear();  // fixes from before the sleep belong to no run
  if (!session.reopenGpsPort()) {
    showSessionStatus(PortError.in(frenchUi));
    killTimer(GpsTimer);
  }
  timing.askReloadResults();
}

// The receiver went away: said in the status line for as long as it is away, and no stale
// speed; the run goes on where it was when the receiver is back.
void CTimingDialog::gpsLostChanged(bool lost) {
  refresh();
  if (lost) showText(IdSpeed, "-");
}

// A port that failed at start opened on a retry: the screen starts as it would have.
void CTimingDialog::gpsPortOpened() {
  showSessionStatus(timing_text::WaitingForSignal.in(frenchUi));
  setTimer(TimingTimer, TimingTimerMs);
  if (!session.obdLink.isOpen()) session.startObd(true);
}

// --- Display

void CTimingDialog::showSessionStatus(const std::string& text) {
  timing.statusText = text;
  refresh();
}

// While timing, the status line shows the sector just timed ("S2 18''4 -0''2"), on green
// when it is the best of that sector.
bool CTimingDialog::showsSector() const {
  return !session.gpsLost() && !timing.sectorText.empty() && timing.statusText == TimingInProgressText.in(frenchUi);
}

void CTimingDialog::refresh() {
  const bool sector = showsSector();
  if (sector != statusShowsSector_) {
    statusShowsSector_ = sector;
    invalidateControl(IdStatus);  // its colour
  }
  showText(IdStatus, session.gpsLost() ? GpsLost.in(frenchUi) : sector ? timing.sectorText : timing.statusText);
  syncLapList();
}

// Written only when it changes: the timing step refreshes ten times a second.
void CTimingDialog::showText(int id, const std::string& text) {
  if (const platform::ControlState* c = control(id); c && c->text != text) setText(id, text);
}

void CTimingDialog::clearStatus() { setText(IdStatus, ""); }

void CTimingDialog::showButton(TimingButton button, bool shown) { show(buttonId(button), shown); }

void CTimingDialog::enableButton(TimingButton button, bool enabled) { enable(buttonId(button), enabled); }

// With a reference lap the running figure is the live delta ("+0''4" on red, "-0''2" on
// green) and its label the predicted lap; without one, the running lap time.
void CTimingDialog::showRunningDisplay() {
  showText(IdSpeed, session.speedText());
  const bool live = timing.live.has_value();
  if (live) {
    // By the tenths shown: "+0''0" is no time lost.
    const bool losing = std::lround(timing.live->deltaSeconds * 10) > 0;
    const LapColour colour = losing ? LapColour::NotBest : LapColour::NewBest;
    if (colour != deltaColour_) {
      deltaColour_ = colour;
      invalidateControl(IdRunningLap);
    }
    showText(IdRunningLap, kartivo::formatDelta(timing.live->deltaSeconds));
    showText(IdRunningLapLabel,
             timing_text::PredictedLap.in(frenchUi) + kartivo::formatPredictedLap(timing.live->predictedSeconds));
  } else {
    if (deltaColour_ != LapColour::None) {
      deltaColour_ = LapColour::None;
      invalidateControl(IdRunningLap);
    }
    showText(IdRunningLap, timing.board().runningLapText());
    showText(IdRunningLapLabel, timing_text::RunningLapLabel.in(frenchUi));
  }
}

void CTimingDialog::showLapFigures() {
  syncLapList();
  const std::string ideal = timing.idealText();
  const std::string bestLabel = timing_text::BestLapLabel.in(frenchUi);
  showText(IdBestLapLabel, ideal.empty() ? bestLabel : bestLabel + " - " + ideal);
  // The last lap's bound, small, beside its label: "Last lap +/-0.05".
  const std::string bound = timing.lastLapBoundText();
  const std::string lastLabel = timing_text::LastLapLabel.in(frenchUi);
  showText(IdLastLapLabel, bound.empty() ? lastLabel : lastLabel + " " + bound);
  setText(IdBestLap, timing.bestLapText());
  setText(IdLastLap, timing.lastLapText());
  invalidateControl(IdLastLap);
  update();
}

// The list control shows the lap table, row for row; only what differs is written.
void CTimingDialog::syncLapList() {
  const auto& table = timing.board().lapTable();
  const bool hundredths = timing.settings.hundredths;
  const auto sameBounds = [&] {
    return std::equal(table.begin(), table.end(), shownLaps_.begin(), shownLaps_.end(),
                      [](const LapRow& a, const LapRow& b) { return a.lap.boundHundredths == b.lap.boundHundredths; });
  };
  if (table == shownLaps_ && sameBounds() && hundredths == shownHundredths_ &&
      listCount(IdLapList) == static_cast<int>(table.size()))
    return;
  shownLaps_ = table;
  shownHundredths_ = hundredths;
  // One column per sector after the eight, when the circuit has splits, and the bound's
  // column "+/-" last.
  const int sectorCount = timing.board().sectorCount();
  if (listColumnCount(IdLapList) == LapCellCount)
    listInsertColumn(IdLapList, LapCellCount, BoundColumnHeading, BoundColumnWidth, platform::Align::Right);
  for (int c = listColumnCount(IdLapList); c < LapCellCount + sectorCount + 1; ++c)
    listInsertColumn(IdLapList, c - 1, "S" + std::to_string(c - LapCellCount), SectorColumnWidth, platform::Align::Right);
  const int columns = listColumnCount(IdLapList);
  const int rows = static_cast<int>(table.size());
  while (listCount(IdLapList) > rows) listDeleteItem(IdLapList, listCount(IdLapList) - 1);
  while (listCount(IdLapList) < rows) listInsertItem(IdLapList, listCount(IdLapList), "");
  const std::optional<long> best = bestLapHundredths(table);
  for (int r = 0; r < rows; ++r) {
    const LapRow& row = table[static_cast<std::size_t>(r)];
    const std::vector<std::string> cells = shownLapCells(row, best, hundredths);
    const std::size_t sectors = cells.size() - LapCellCount - 1;
    for (int c = 0; c < columns; ++c) {
      const std::size_t k = static_cast<std::size_t>(c);
      const std::string cell = c == columns - 1                ? cells.back()
                               : k < LapCellCount + sectors ? cells[k]
                                                            : std::string();
      if (listItemText(IdLapList, r, c) != cell) listSetItemText(IdLapList, r, c, cell);
    }
  }
}

bool CTimingDialog::onCtlColor(int id, platform::ControlColors& colors) {
  if (id == IdLastLap) {
    colors.font = bigFont;
    colors.text = platform::black;
    switch (timing.board().lastLapColour()) {
      case LapColour::NewBest: colors.background = Green; break;
      case LapColour::NotBest: colors.background = Red; break;
      case LapColour::None: colors.background = White; break;
    }
    return true;
  }
  if (id == IdRunningLap && deltaColour_ != LapColour::None) {
    colors.font = bigFont;
    colors.text = platform::black;
    colors.background = deltaColour_ == LapColour::NewBest ? Green : Red;
    return true;
  }
  if (id == IdBestLap || id == IdSpeed || id == IdRunningLap) {
    colors.font = bigFont;
    return true;
  }
  if (id == IdStatus && statusShowsSector_ && timing.sectorNewBest) {
    colors.background = Green;
    colors.text = platform::black;
    return true;
  }
  return false;
}

void CTimingDialog::showFigures(bool shown) {
  for (int id : FigureControls) show(id, shown);
  show(IdLapList, !shown);
}

// --- Commands

void CTimingDialog::onCommand(int id, platform::Notification code) {
  if (code == platform::Notification::Clicked) {
    switch (id) {
      case IdSettings: onSettings(); return;
      case IdStart: onStart(); return;
      case IdFinish: onFinish(); return;
      case IdStopGo: onStopGo(); return;
      case IdSave: onSave(); return;
      case IdLoad: onLoad(); return;
      case IdView: onView(); return;
      default: break;
    }
  }
  CDisplayDialog::onCommand(id, code);
}

bool CTimingDialog::onChar(int character) {
  switch (character) {
    case '1': onSettings(); break;
    case '2': onStart(); break;
    case '3': onFinish(); break;
    case '4': onSave(); break;
    case '5': onLoad(); break;
    case '6': onView(); break;
    case '7': onStopGo(); break;
    case '8': onClose(); break;
    default: break;
  }
  return false;  // processed normally afterwards
}

void CTimingDialog::onCancel() { onClose(); }

void CTimingDialog::onClose() {
  // A save that failed keeps the screen open: Close again, answering No, gives up knowingly.
  if (!timing.askSaveResults()) return;
  endDialog(platform::IdCancel);
}

void CTimingDialog::onStart() { timing.startRun(); }

void CTimingDialog::onFinish() {
  if (!timing.placeFinishLine()) {
    messageBox(timing_text::NoFinishLine.in(frenchUi), timing_text::ErrorCaption.in(frenchUi),
               platform::MessageButtons::Ok, platform::MessageIcon::Error);
  }
}

// Paused, the lap table shows in place of the figures and nothing is recorded.
void CTimingDialog::pause() {
  killTimer(TimingTimer);
  setText(IdStopGo, GoCaption);
  showFigures(false);
  paused_ = true;
}

void CTimingDialog::resume() {
  setTimer(TimingTimer, TimingTimerMs);
  setText(IdStopGo, StopCaption);
  showFigures(true);
  paused_ = false;
}

void CTimingDialog::onStopGo() {
  const bool wasRecording = !timing.board().stopped();
  timing.toggleStop();
  if (wasRecording) {
    pause();
  } else {
    resume();
  }
}

void CTimingDialog::onSave() { timing.saveResults(); }

void CTimingDialog::onLoad() {
  const bool wasPaused = timing.board().stopped() && paused_;
  if (!timing.loadResults()) return;
  // Loading leaves the run recording; a screen that was paused follows it, as after Go
  // (otherwise the first press of "Go !" would pause the loaded run).
  if (wasPaused && !timing.board().stopped()) resume();
}

void CTimingDialog::onView() {
  timing.askSaveResults();
  killTimer(TimingTimer);
  killTimer(GpsTimer);
  // The viewer reads the log of the run in progress; it is reopened as it was, never emptied.
  const bool reopenLog = timing.settings.recordTracks && timing.logIsOpen();
  if (reopenLog) timing.closeLog();
  if (ViewerLauncher* viewer = session.services().viewer) {
    viewer->runViewer(*this, {timing.settings.trackName, timing.settings.programFolder, autoFullScreen});
  }
  if (reopenLog) timing.openLog();
  setTimer(TimingTimer, TimingTimerMs);
  session.noteBlockingWait();  // the time spent in the viewer is no sleep of the device
  setTimer(GpsTimer, CAcquisitionSession::GpsTimerMs);
}

void CTimingDialog::onSettings() {
  timing.askSaveResults();
  const bool wasLogging = timing.settings.recordTracks;
  killTimer(TimingTimer);
  if (session.runSettings()) {
    takeSettings(timing.settings);
    timing.keepRecognisedCircuit();
    if (wasLogging && !timing.settings.recordTracks && timing.logIsOpen()) timing.closeLog();
    if (session.settingsDialog.resetAll) timing.resetRun();
    if (timing.settings.recordTracks) {
      timing.closeLog();
      timing.openLog();
    }
  }
  setTimer(TimingTimer, TimingTimerMs);
  session.restartObd();
  timing.settings.obdEnabled = session.obdEnabled();
  hideSoftKeyboard();
  bringToTop();
}
