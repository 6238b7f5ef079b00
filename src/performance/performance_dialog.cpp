#include "performance/performance_dialog.h"

#include <cerrno>
#include <charconv>
#include <climits>

#include "common/bilingual_text.h"
#include "common/numtext.h"
#include "common/text_records.h"
#include "performance/go_sound.h"
#include "performance/perf_file.h"
#include "performance/perf_graph.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "resources/resources.h"

namespace {

using namespace resources::performance;

constexpr BilingualText WaitingForSignal{"Waiting for GPS signal...", "En attente du signal GPS..."};
constexpr BilingualText ReadyGps{"Press Go! button and wait for beep", "Cliquez sur Go! et attendez le bip"};
constexpr BilingualText ReadyObd{"Press Go! and start when you want", "Cliquez sur Go! et démarrez"};
constexpr BilingualText StartedGps{"Go ! Be careful !", "Partez ! Soyez prudent !"};
constexpr BilingualText StartedObd{"Timing in progress ! Be careful !", "Chonométrage en cours ! Soyez prudent !"};
constexpr BilingualText RunEnded{"End of test. View results", "Fin du test. Affichage du résultat"};
constexpr BilingualText GpsLost{"GPS lost", "GPS perdu"};
constexpr BilingualText GpsPortError{"GPS : COM Port error.", "GPS : Problème port COM."};
constexpr BilingualText ObdLost{"OBD : adapter lost", "OBD : adaptateur perdu"};
constexpr BilingualText ObdLostRunAbandoned{"OBD : adapter lost, run abandoned", "OBD : adaptateur perdu, test abandonné"};
constexpr BilingualText ObdSilent{"OBD : no answer", "OBD : pas de réponse"};
constexpr BilingualText FromRefused{"From %s refused: whole km/h", "Depuis %s refusé : km/h entiers"};
constexpr BilingualText StepRefused{"Step %s refused: whole km/h, 1 or more", "Pas %s refusé : km/h entiers, 1 ou plus"};
constexpr BilingualText SpeedColumn{"Speed", "Vitesse"};
constexpr BilingualText TimeColumn{"Lap", "Temps"};

constexpr int SpeedColumnWidth = 100;
constexpr int TimeColumnWidth = 70;
constexpr std::uint8_t ObdVehicleSpeed = 0x0D;

// The controls that get their English text when the device language is not French.
constexpr int EnglishControls[] = {IdSave, IdLoad, IdSettings, IdClose, IdStepLabel, IdFromLabel, IdTestLabel};
// The From / Step row of the intermediate test.
constexpr int SpeedFieldControls[] = {IdFromLabel, IdFrom, IdKmhLabel, IdStepLabel, IdStep};

// A whole number, blanks around allowed.
bool wholeNumber(const std::string& text, long& value) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const std::size_t last = text.find_last_not_of(" \t");
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  if (*begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, value);
  return begin != end && result.ec == std::errc() && result.ptr == end;
}

// A refusal naming what was typed (cut short).
std::string refusalText(const BilingualText& text, bool frenchUi, const std::string& typed) {
  constexpr std::size_t Longest = 12;
  std::string shown = typed.size() > Longest ? typed.substr(0, Longest) + "..." : typed;
  std::string pattern = text.in(frenchUi);
  return pattern.replace(pattern.find("%s"), 2, shown);
}

std::uint32_t utcHundredths(const platform::UtcTimeOfDay& t) {
  return t.secondsOfDay() * 100u + static_cast<std::uint32_t>(t.milliseconds / 10);
}

}  // namespace

CPerformanceDialog::CPerformanceDialog(const ScreenServices& services, platform::Dialog* parent)
    : CDisplayDialog(resources::DialogPerformance, parent),
      messages_(*this),
      session(*this, *this, services, messages_, SleepGapSeconds) {
  dayMode = [this] { return session.settingsDialog.dayMode == 1; };
}

CPerformanceDialog::~CPerformanceDialog() = default;

std::string CPerformanceDialog::goSoundPath() const { return session.services().programFolder + GoSoundFile; }

std::string CPerformanceDialog::runPath(PerfTest test) const {
  return session.services().programFolder + session.settingsDialog.trackName + perfFileSuffix(test);
}

double CPerformanceDialog::obdSpeedKmh() const {
  const CObdLink& link = session.obdLink;
  double speed = 0;
  const int count = link.selectedCount < CObdLink::MaxSelected ? link.selectedCount : CObdLink::MaxSelected;
  for (int i = 0; i < count; ++i) {
    if (link.selectedCodes[i] == ObdVehicleSpeed) speed = link.values[i];
  }
  return speed;
}

// --- Initialisation

bool CPerformanceDialog::onInitDialog() {
  comboReset(IdTest);
  for (const char* item : resources::performanceTestItems()) comboAdd(IdTest, item);
  comboSetSelection(IdTest, 0);
  CDisplayDialog::onInitDialog();
  hideSoftKeyboard();
  listSetStyles(IdIntermediateList, platform::StyleFullRow | platform::StyleGridLines);

  frenchUi = applyLanguage(*this, std::span<const int>(EnglishControls), false, session.services().lcid());
  session.frenchUi = frenchUi;
  listInsertColumn(IdIntermediateList, 0, SpeedColumn.in(frenchUi), SpeedColumnWidth, platform::Align::Left);
  listInsertColumn(IdIntermediateList, 1, TimeColumn.in(frenchUi), TimeColumnWidth, platform::Align::Right);

  session.loadSettings();
  // The beep is loaded once, before the first run needs it.
  installDefaultGoSound(session.services().programFolder);
  platform::soundPlayer().preload(goSoundPath());

  if (!session.startGps()) bringToTop();  // the port has shown its own message; timer 1 retries it
  centerWindow();
  statusText = WaitingForSignal.in(frenchUi);
  setTimer(PerfTimer, PerfTimerMs);
  session.noteBlockingWait();
  startObd(true);
  refreshControls();
  return true;
}

// With OBD on: the vehicle speed alone is polled, then the adapter is set up (blocking).
void CPerformanceDialog::startObd(bool reportFailure) {
  if (!session.obdEnabled()) return;
  const std::uint8_t speedOnly[] = {ObdVehicleSpeed};
  session.obdLink.setSelection(speedOnly, 1);
  session.startObd(reportFailure);
  lastObdAnswer_ = session.deviceClock().deviceSeconds();
}

void CPerformanceDialog::showSessionStatus(const std::string& text) {
  statusText = text;
  refreshControls();
}

void CPerformanceDialog::gpsLostChanged(bool /*lost*/) { refreshControls(); }

void CPerformanceDialog::obdValueArrived() { lastObdAnswer_ = session.deviceClock().deviceSeconds(); }

bool CPerformanceDialog::obdSilent() const {
  return session.obdPolling() && session.deviceClock().deviceSeconds() - lastObdAnswer_ > ObdSilentSeconds;
}

// What the status line shows: the receiver's loss above all; in place of the waiting and
// ready prompts, a refused field, a lost or silent adapter.
std::string CPerformanceDialog::shownStatus() const {
  if (session.gpsLost()) return GpsLost.in(frenchUi);
  if (session.gpsPortFailed()) return GpsPortError.in(frenchUi);  // retried until it opens
  const bool idle = statusText == WaitingForSignal.in(frenchUi) || statusText == ReadyGps.in(frenchUi) ||
                    statusText == ReadyObd.in(frenchUi);
  if (!idle) return statusText;
  if (!notice_.empty()) return notice_;
  if (session.obdEnabled() && session.obdLink.device.lost()) return ObdLost.in(frenchUi);
  if (obdSilent()) return ObdSilent.in(frenchUi);
  return statusText;
}

// --- Timers

void CPerformanceDialog::onTimer(int id) {
  switch (id) {
    case GpsTimer: gpsTick(); break;
    case PerfTimer: perfTick(); break;
    case ObdTimer: session.obdTick(); break;
    default: break;
  }
  CDisplayDialog::onTimer(id);
}

void CPerformanceDialog::onReadable(int id) {
  if (id == GpsTimer) gpsTick();
}

// With GPS speed the step runs as soon as a fix is read; with OBD speed at every tick of
// the performance timer.
void CPerformanceDialog::gpsTick() {
  if (session.sleepDetected()) wakeFromSleep();
  session.readGps();
  if (!session.gpsFixes.empty() && !session.obdPolling()) perfTick();
}

// The device was asleep: the run is abandoned and the port reopened.
void CPerformanceDialog::wakeFromSleep() {
  engine.disarm();
  session.gpsFixes.clear();  // fixes from before the sleep belong to no run
  beep(platform::MessageIcon::None);
  session.reopenGpsPort();  // a failure shows the port's own message
  statusText = WaitingForSignal.in(frenchUi);
  enable(IdGo, false);
  refreshControls();
}

// Every fix queued since the last step, in order; with OBD speed the engine works on the
// car's speed at each tick, beside the newest fix.
void CPerformanceDialog::perfTick() {
  if (session.obdPolling()) {
    session.gpsFixes.clear();
    perfStep(session.gpsParser.epochFix());
    return;
  }
  session.gpsFixes.consume([this](const GpsFix& fix) { perfStep(fix); });
}

void CPerformanceDialog::perfStep(const GpsFix& fix) {
  platform::Clock& clock = session.deviceClock();
  PerfTickInput in;
  in.fix = fix;
  in.fixTime = ggaTimeOfDay(in.fix);
  in.checkSignal = session.settingsDialog.checkSignal != 0;
  in.obdSpeedActive = session.obdPolling();
  in.obdSpeedKmh = in.obdSpeedActive ? obdSpeedKmh() : 0.0;
  in.deviceUtcTime = utcHundredths(clock.utcTimeOfDay());
  in.deviceSeconds = clock.deviceSeconds();
  const PerfEvents events = engine.processTick(in);

  if (events.sourceLost) {
    statusText = ObdLostRunAbandoned.in(frenchUi);
    enable(IdGo, false);
    refreshControls();
  }
  if (events.ready) {
    readControls();
    enable(IdGo, true);
    statusText = (in.obdSpeedActive ? ReadyObd : ReadyGps).in(frenchUi);
    refreshControls();
  }
  if (events.runStarted) {
    if (events.startBeep) playGoSound();
    statusText = (events.startBeep ? StartedGps : StartedObd).in(frenchUi);
    refreshControls();
  }
  if (events.runEnded) {
    playGoSound();
    statusText = RunEnded.in(frenchUi);
    showRun();
    refreshControls();
  }
  // The silent adapter has no event of its own.
  if (events.none()) setTextIfChanged(IdStatus, shownStatus());
}

void CPerformanceDialog::playGoSound() { platform::soundPlayer().play(goSoundPath()); }

// --- Data exchange

void CPerformanceDialog::readControls() {
  if (std::optional<PerfTest> test = perfTestOf(comboSelection(IdTest))) engine.testKind = *test;
  if (editHasFocus) return;
  readSpeedField(IdFrom, engine.fromSpeed, 0);
  readSpeedField(IdStep, engine.stepSpeed, 1);
}

// A refused value is said in the status line (until Go or a value that reads) and the
// previous one goes back into the field.
void CPerformanceDialog::readSpeedField(int id, int& value, int minimum) {
  const std::string typed = text(id);
  long number = 0;
  if (wholeNumber(typed, number) && number >= minimum && number <= INT_MAX) {
    if (number != value || typed != std::to_string(value)) notice_.clear();
    value = static_cast<int>(number);
  } else {
    notice_ = refusalText(id == IdStep ? StepRefused : FromRefused, frenchUi, typed);
    setText(id, std::to_string(value));
    setTextIfChanged(IdStatus, shownStatus());
  }
}

void CPerformanceDialog::setTextIfChanged(int id, const std::string& text) {
  if (const platform::ControlState* c = control(id); c && c->text != text) setText(id, text);
}

void CPerformanceDialog::refreshControls() {
  setTextIfChanged(IdStatus, shownStatus());
  setTextIfChanged(IdResult, resultLine);
  const int selection = static_cast<int>(engine.testKind);
  if (comboSelection(IdTest) != selection) comboSetSelection(IdTest, selection);
  if (!editHasFocus) {
    setTextIfChanged(IdFrom, std::to_string(engine.fromSpeed));
    setTextIfChanged(IdStep, std::to_string(engine.stepSpeed));
  }
}

// --- Result and table

// The result of the run the samples hold, when it is a run of the selected test.
void CPerformanceDialog::showResultLine() {
  show(IdIntermediateList, false);
  for (int id : SpeedFieldControls) show(id, false);
  invalidate(true);
  update();
  resultLine = engine.samplesTest == engine.testKind ? engine.resultText(frenchUi) : "-";
}

void CPerformanceDialog::showIntermediateTable() {
  invalidate(true);
  update();
  readControls();
  for (int id : SpeedFieldControls) show(id, true);
  show(IdGraphFrame, false);
  show(IdIntermediateList, true);
  listDeleteAll(IdIntermediateList);
  for (const IntermediateRow& row : engine.buildIntermediateTable()) {
    const int r = listInsertItem(IdIntermediateList, listCount(IdIntermediateList),
                                 std::to_string(row.lower) + "-" + std::to_string(row.upper) + " km/h");
    listSetItemText(IdIntermediateList, r, 1, kartivo::formatFixed(row.seconds, 1) + " sec.");
  }
  resultLine.clear();
}

void CPerformanceDialog::showRun() {
  if (engine.testKind == PerfTest::Intermediate) {
    showIntermediateTable();
  } else {
    showResultLine();
  }
}

void CPerformanceDialog::onPaint(platform::Canvas& canvas) {
  if (engine.testKind == PerfTest::Intermediate) return;
  drawPerfGraph(canvas, controlRect(IdGraphFrame), engine.samples, frenchUi, fontScale());
}

// --- Commands

void CPerformanceDialog::onCommand(int id, platform::Notification code) {
  using platform::Notification;
  if (code == Notification::Clicked) {
    switch (id) {
      case IdGo: onGo(); return;
      case IdSave: onSave(); return;
      case IdLoad: onLoad(); return;
      case IdSettings: onSettings(); return;
      default: break;
    }
  }
  if (id == IdFrom || id == IdStep) {
    if (code == Notification::FocusGained) {
      editHasFocus = true;
      showSoftKeyboard();
      return;
    }
    if (code == Notification::FocusLost) {
      if (inputPanelPresent() && inputPanelVisible()) {
        hideSoftKeyboard();
        bringToTop();
      }
      editHasFocus = false;
      showIntermediateTable();
      refreshControls();
      return;
    }
  }
  if (id == IdTest && code == Notification::SelectionChange) {
    readControls();
    showRun();
    refreshControls();
    return;
  }
  CDisplayDialog::onCommand(id, code);
}

bool CPerformanceDialog::onChar(int character) {
  if (editHasFocus) return false;  // the digit goes into the field
  switch (character) {
    case '1': onSettings(); break;
    case '2': onGo(); break;
    case '4': onSave(); break;
    case '5': onLoad(); break;
    case '8': onClose(); break;
    default: break;
  }
  return false;  // processed normally afterwards
}

void CPerformanceDialog::onCancel() { onClose(); }

void CPerformanceDialog::onClose() { endDialog(platform::IdCancel); }

void CPerformanceDialog::onGo() {
  readControls();
  notice_.clear();
  engine.rollout = session.settingsDialog.rollout == 1;
  engine.arm(session.deviceClock().deviceSeconds());
  setText(IdGo, resources::englishString(frenchUi ? resources::StringRetryFrench : resources::StringRetryEnglish));
  invalidate(true);
}

// Only a finished run with samples is saved, into the file of its own test.
void CPerformanceDialog::onSave() {
  readControls();
  if (engine.armed || engine.samples.empty()) return;
  if (hasResultLine(engine.samplesTest) && !engine.hasResult) return;
  savePerfRun(engine, runPath(engine.samplesTest));
}

void CPerformanceDialog::onLoad() {
  readControls();
  const std::string path = runPath(engine.testKind);
  if (!loadPerfRun(engine, engine.testKind, path)) {
    // No stored run says nothing; a folder, FIFO or device under its name is named.
    const int error = kartivo::regularFileError(path);
    if (error != 0 && error != ENOENT)
      messageBox(kartivo::fileErrorText(path, error, frenchUi), frenchUi ? "Erreur" : "Error",
                 platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  showRun();
  refreshControls();
}

void CPerformanceDialog::onSettings() {
  killTimer(PerfTimer);
  session.runSettings();
  setTimer(PerfTimer, PerfTimerMs);
  session.loadSettings();
  startObd(false);
  hideSoftKeyboard();
  bringToTop();
}
