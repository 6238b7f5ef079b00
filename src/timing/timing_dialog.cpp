#include "timing/timing_dialog.h"

#include "common/numtext.h"
#include "platform/program_folder.h"
#include "resources/resource_ids.h"
#include "timing/timing_texts.h"

namespace {

using namespace resources::timing;
using timing_text::Text;

// The screen's own status texts.
constexpr Text ObdInitializing{"OBD : Initializing...", "OBD : Initialisation..."};
constexpr Text ObdPortError{"OBD : COM Port error.", "OBD : Problème port COM."};
constexpr Text GpsPortError{"GPS : COM Port error.", "GPS : Problème port COM."};
constexpr Text PortError{"COM Port error.", "Problème port COM."};

constexpr double KnotsToKmh = 1.852;
constexpr std::uint8_t ObdVehicleSpeed = 0x0D;
constexpr std::uint8_t ObdEngineSpeed = 0x0C;

// The controls that get their English text when the device language is not French.
constexpr int EnglishControls[] = {IdSave,   IdLoad,        IdSettings,     IdStart,
                                   IdStopGo, IdClose,       IdFinish,       IdView,
                                   IdSpeedLabel, IdLastLapLabel, IdBestLapLabel, IdRunningLapLabel};

// The large figures and their labels; the lap table takes their place while paused.
constexpr int FigureControls[] = {IdLastLap,      IdBestLap,         IdRunningLap, IdSpeed,
                                  IdLastLapLabel, IdBestLapLabel, IdRunningLapLabel, IdSpeedLabel};

constexpr int LapColumnWidths[8] = {20, 50, 40, 30, 30, 50, 80, 80};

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

int decimal(const std::string& text) { return static_cast<int>(kartivo::textToLong(text.c_str())); }

}  // namespace

platform::MessageResult CTimingDialog::Messages::show(const std::string& caption, const std::string& text,
                                                      platform::MessageButtons buttons, platform::MessageIcon icon) {
  return owner_.messageBox(text, caption, buttons, icon);
}

void CTimingDialog::Messages::beep(platform::MessageIcon icon) { owner_.beep(icon); }

CTimingDialog::CTimingDialog(const TimingDialogServices& services, platform::Dialog* parent)
    : CDisplayDialog(resources::DialogTiming, parent),
      services_(services),
      programFolder_(services.programFolder.empty() ? platform::programFolder() : services.programFolder),
      messages_(*this),
      gpsPort(&messages_),
      settingsDialog(this),
      obdSettings(&settingsDialog),
      timing(gpsParser, messages_, this) {
  settingsDialog.store = services_.settingsStore;
  settingsDialog.programFolder = programFolder_;
  obdSettings.store = services_.settingsStore;
  obdSettings.obdLink = &obdLink;
  obdSettings.connectSeams(settingsDialog.runObdSettings, settingsDialog.loadObdSettings);
  gpsPort.device.setSettingsStore(services_.settingsStore);
  obdLink.device.setSettingsStore(services_.settingsStore);
  obdLink.setClock(services_.clock);
  obdLink.setMessageBoxes(&messages_);
  obdLink.setTraceFolder(programFolder_);
  obdLink.setOwner(this);
  timing.obdSource = &obdLink;
  timing.settings.programFolder = programFolder_;
}

CTimingDialog::~CTimingDialog() {
  obdLink.setOwner(nullptr);
  obdLink.close();
  gpsPort.close();
  timing.closeLog();
}

platform::Clock& CTimingDialog::deviceClock() const {
  return services_.clock ? *services_.clock : platform::clock();
}

// --- Initialisation

bool CTimingDialog::onInitDialog() {
  const int speedHeight = controlRect(IdSpeed).height();  // before anything is resized
  CDisplayDialog::onInitDialog();

  int height;
  if (autoFullScreen) {
    height = designHeight > 0 ? (-(speedHeight * screenHeight * 85) / 100) / designHeight : 0;
  } else {
    height = -(speedHeight * 98) / 100;
  }
  bigFont = platform::Font{"Arial", height, 800};

  hideSoftKeyboard();
  listSetStyles(IdLapList, platform::StyleFullRow | platform::StyleGridLines);

  const unsigned long lcid = services_.locale ? services_.locale->userDefaultLcid() : platform::userDefaultLcid();
  frenchUi = applyLanguage(*this, std::span<const int>(EnglishControls), false, lcid);
  timing.frenchUi = frenchUi;

  for (int i = 0; i < 8; ++i) {
    listInsertColumn(IdLapList, i, timing_text::LapColumns[i].in(frenchUi), LapColumnWidths[i], platform::Align::Right);
  }

  timing.resetRun();

  if (openGpsPort()) {
    lastTickClock = deviceClock().deviceSeconds();
    setTimer(GpsTimer, GpsTimerMs);
    setTimer(TimingTimer, TimingTimerMs);
    if (obdSettings.useObd) {
      timing.statusText = ObdInitializing.in(frenchUi);
      refresh();
      if (obdLink.open(obdSettings.obdPortText, decimal(obdSettings.obdBaudText), 0, 8, 0, false)) {
        startObd();
      } else {
        timing.statusText = ObdPortError.in(frenchUi);
        refresh();
      }
    }
  } else {
    timing.statusText = GpsPortError.in(frenchUi);
    refresh();
  }

  bringToTop();
  timing.askReloadResults();
  return true;
}

bool CTimingDialog::openGpsPort() {
  return gpsPort.open(settingsDialog.portText, decimal(settingsDialog.baudText), 0, 8, 0, false);
}

// The link is open: its delay, the adapter's initialisation (blocking), then polling.
void CTimingDialog::startObd() {
  obdLink.responseDelayMs = obdSettings.responseDelayMs();
  std::string transcript;
  obdLink.initialise(transcript);
  // The initialisation blocks for seconds: no sleep of the device.
  lastTickClock = deviceClock().deviceSeconds();
  setTimer(ObdTimer, obdLink.responseDelayMs);
}

// --- Settings

void CTimingDialog::loadSettings(TimingSettings& s) {
  settingsDialog.loadSettings(frenchUi);
  takeSettings(s);
}

// What the model works with, from the settings dialog's fields and the OBD option.
void CTimingDialog::takeSettings(TimingSettings& s) const {
  s.programFolder = programFolder_;
  s.trackName = settingsDialog.trackName;
  s.separateFinish = settingsDialog.separateFinish != 0;
  s.recordTracks = settingsDialog.recordTracks != 0;
  s.appendLog = settingsDialog.appendLog == 1;
  s.checkSignal = settingsDialog.checkSignal != 0;
  s.obdEnabled = obdSettings.useObd != 0;
}

// --- Timers

void CTimingDialog::onTimer(int id) {
  switch (id) {
    case GpsTimer: gpsTick(); break;
    case TimingTimer: timing.timingStep(); break;
    case ObdTimer:
      if (obdPolling()) obdLink.pollTick();
      break;
    default: break;
  }
  CDisplayDialog::onTimer(id);
}

void CTimingDialog::gpsTick() {
  const std::uint32_t now = deviceClock().deviceSeconds();
  // Unsigned: a clock that went backwards counts as a gap too.
  if (now - lastTickClock <= SleepGapSeconds) {
    lastTickClock = now;
  } else {
    // The device was asleep. The clock is stored first so that ticks during the questions
    // below see no gap.
    lastTickClock = now;
    timing.askSaveResults();
    beep(platform::MessageIcon::None);
    timing.resetRun();
    gpsPort.close();
    if (!openGpsPort()) {
      timing.statusText = PortError.in(frenchUi);
      refresh();
      killTimer(GpsTimer);
    }
    timing.askReloadResults();
  }
  std::uint8_t buffer[GpsReadBytes];
  const int n = gpsPort.read(buffer, GpsReadBytes);
  if (n > 0) gpsParser.feed(buffer, static_cast<unsigned>(n));
}

bool CTimingDialog::obdPolling() const {
  return obdSettings.useObd && obdLink.isOpen() && obdLink.selectedCount > 0;
}

void CTimingDialog::obdNewValue(int /*index*/) { showRunningDisplay(); }

void CTimingDialog::obdStopPolling() { killTimer(ObdTimer); }

void CTimingDialog::obdStartPolling(int periodMs) { setTimer(ObdTimer, periodMs); }

// --- Display

std::string CTimingDialog::speedText() const {
  const double gpsSpeed = gpsParser.fix.speedKnots * KnotsToKmh;
  if (!obdPolling()) return kartivo::formatFixed(gpsSpeed, 0);
  // The last entry of a code counts when it is selected more than once.
  std::string speed = kartivo::formatFixed(gpsSpeed, 0);
  std::string engine;
  const int count = obdLink.selectedCount < CObdLink::MaxSelected ? obdLink.selectedCount : CObdLink::MaxSelected;
  for (int i = 0; i < count; ++i) {
    if (obdLink.selectedCodes[i] == ObdVehicleSpeed) speed = kartivo::formatFixed(obdLink.values[i], 0);
    if (obdLink.selectedCodes[i] == ObdEngineSpeed) engine = "," + kartivo::formatFixed(obdLink.values[i], 0);
  }
  return speed + engine;
}

void CTimingDialog::refresh() {
  showText(IdStatus, timing.statusText);
  syncLapList();
}

// Written only when it changes: the timing step refreshes ten times a second.
void CTimingDialog::showText(int id, const std::string& text) {
  if (const platform::ControlState* c = control(id); c && c->text != text) setText(id, text);
}

void CTimingDialog::clearStatus() { setText(IdStatus, ""); }

void CTimingDialog::showButton(TimingButton button, bool shown) { show(buttonId(button), shown); }

void CTimingDialog::enableButton(TimingButton button, bool enabled) { enable(buttonId(button), enabled); }

void CTimingDialog::showRunningDisplay() {
  showText(IdSpeed, speedText());
  showText(IdRunningLap, timing.runningLapText());
}

void CTimingDialog::showLapFigures() {
  syncLapList();
  setText(IdBestLap, timing.bestLapText);
  setText(IdLastLap, timing.lastLapText);
  invalidateControl(IdLastLap);
  update();
}

// The list control shows the model's lap table, row for row; only what differs is written.
void CTimingDialog::syncLapList() {
  const auto& table = timing.lapTable;
  if (table == shownLaps_ && listCount(IdLapList) == static_cast<int>(table.size())) return;
  shownLaps_ = table;
  const int rows = static_cast<int>(table.size());
  while (listCount(IdLapList) > rows) listDeleteItem(IdLapList, listCount(IdLapList) - 1);
  while (listCount(IdLapList) < rows) listInsertItem(IdLapList, listCount(IdLapList), "");
  for (int r = 0; r < rows; ++r) {
    const LapRow& row = table[static_cast<std::size_t>(r)];
    for (int c = 0; c < 8; ++c) {
      const std::string& cell = row.cells[static_cast<std::size_t>(c)];
      if (listItemText(IdLapList, r, c) != cell) listSetItemText(IdLapList, r, c, cell);
    }
  }
}

bool CTimingDialog::onCtlColor(int id, platform::ControlColors& colors) {
  if (id == IdLastLap) {
    colors.font = bigFont;
    colors.text = platform::black;
    colors.background = timing.lastLapColour == 1 ? Green : timing.lastLapColour == 2 ? Red : White;
    return true;
  }
  if (id == IdBestLap || id == IdSpeed || id == IdRunningLap) {
    colors.font = bigFont;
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
  timing.askSaveResults();
  endDialog(platform::IdCancel);
}

void CTimingDialog::onStart() { timing.startRun(); }

void CTimingDialog::onFinish() {
  if (!timing.placeFinishLine()) {
    messageBox(timing_text::NoFinishLine.in(frenchUi), timing_text::ErrorCaption.in(frenchUi),
               platform::MessageButtons::Ok, platform::MessageIcon::Error);
  }
}

void CTimingDialog::onStopGo() {
  if (!timing.stopped) {
    killTimer(TimingTimer);
    timing.toggleStop();
    setText(IdStopGo, "Go !");
    showFigures(false);
  } else {
    setTimer(TimingTimer, TimingTimerMs);
    timing.toggleStop();
    setText(IdStopGo, "Stop !");
    showFigures(true);
  }
}

void CTimingDialog::onSave() { timing.saveResults(); }

void CTimingDialog::onLoad() {
  const bool paused = timing.stopped && text(IdStopGo) == "Go !";
  if (!timing.loadResults()) return;
  // Loading leaves the run recording; a screen that was paused follows it, as after Go
  // (otherwise the first press of "Go !" would pause the loaded run).
  if (paused && !timing.stopped) {
    setTimer(TimingTimer, TimingTimerMs);
    setText(IdStopGo, "Stop !");
    showFigures(true);
  }
}

void CTimingDialog::onView() {
  timing.askSaveResults();
  killTimer(TimingTimer);
  killTimer(GpsTimer);
  const bool logging = timing.settings.recordTracks;
  if (logging && timing.logIsOpen()) timing.closeLog();
  runViewer();
  if (logging) timing.openLog();
  setTimer(TimingTimer, TimingTimerMs);
  // The time spent in the viewer is no sleep of the device.
  lastTickClock = deviceClock().deviceSeconds();
  setTimer(GpsTimer, GpsTimerMs);
}

void CTimingDialog::onSettings() {
  timing.askSaveResults();
  const bool wasLogging = timing.settings.recordTracks;

  settingsDialog.baudText = std::to_string(static_cast<long>(gpsPort.baudRate));
  settingsDialog.portText =
      gpsPort.portText.empty() ? std::to_string(static_cast<long>(gpsPort.portNumber)) : gpsPort.portText;

  killTimer(TimingTimer);
  killTimer(ObdTimer);
  if (obdSettings.useObd && obdLink.isOpen()) obdLink.close();

  settingsDialog.gpsParser = &gpsParser;
  if (settingsDialog.doModal() == platform::IdOk) {
    killTimer(GpsTimer);
    gpsPort.close();
    if (openGpsPort()) {
      lastTickClock = deviceClock().deviceSeconds();
      setTimer(GpsTimer, GpsTimerMs);
    }
    takeSettings(timing.settings);
    if (wasLogging && !timing.settings.recordTracks && timing.logIsOpen()) timing.closeLog();
    if (settingsDialog.resetAll) timing.resetRun();
    if (timing.settings.recordTracks) {
      timing.closeLog();
      timing.openLog();
    }
  }

  setTimer(TimingTimer, TimingTimerMs);
  obdSettings.loadObdSettings(&obdLink);
  timing.settings.obdEnabled = obdSettings.useObd != 0;
  if (obdSettings.useObd) {
    timing.statusText = ObdInitializing.in(frenchUi);
    refresh();
    if (obdLink.open(obdSettings.obdPortText, decimal(obdSettings.obdBaudText), 0, 8, 0, false)) startObd();
  }

  hideSoftKeyboard();
  bringToTop();
}
