/*
 * Drives a timing run from GPS fixes: timingStep makes a sample of a fix, hands it to the lap
 * timer and, from the LapStep that comes back, updates the buttons, status line, log, sector text
 * and live figures. resetRun puts run, screen and settings back to the start, and loadResults goes
 * through it before filling the timer from a file. The circuit search builds on both: a usable
 * sample may load a known circuit, and the first completed lap may swap it for another layout. The
 * best sectors and the reference lap are shared by these paths, so the order of updates within a
 * step matters.
 */
#include "timing/timing_presenter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_replace.h"
#include "common/numtext.h"
#include "common/text_records.h"
#include "timing/lap_bound.h"
#include "timing/lap_time.h"
#include "timing/timing_texts.h"
#include "track/splits_file.h"

namespace tt = timing_text;

// Without a screen, screen_ is bound to the presenter's own nullScreen_, whose operations do
// nothing, so the other methods call it without a null test. A screen passed in is not owned and
// must outlive the presenter.
CTimingPresenter::CTimingPresenter(CNmeaParser& parser, platform::MessageBoxService& messages, TimingScreen* screen)
    : parser_(parser), messages_(messages), screen_(screen ? *screen : nullScreen_) {
  statusText = tt::WaitingForSignal.in(frenchUi);
}

// Any result other than Yes, a closed box included, counts as a refusal.
bool CTimingPresenter::ask(const char* question, platform::MessageButtons buttons) {
  return messages_.show(tt::QuestionCaption.in(frenchUi), question, buttons,
                        platform::MessageIcon::Question) == platform::MessageResult::Yes;
}

// The order matters in the second half: loadSettings may put the stored track name back,
// keepRecognisedCircuit then replaces it with the recognised one, and only after that do the
// results and splits paths, both built from the name, point at the right circuit.
void CTimingPresenter::resetRun() {
  parser_.reset();
  closeLog();
  logOpenedInRun_ = false;
  laps.reset();
  matcher_.reset({});
  referenceHundredths_ = -1;
  live.reset();
  screen_.enableButton(TimingButton::Start, false);
  screen_.showButton(TimingButton::Start, true);
  screen_.enableButton(TimingButton::Finish, false);
  screen_.showButton(TimingButton::Finish, false);
  statusText = tt::WaitingForSignal.in(frenchUi);
  screen_.refresh();
  screen_.loadSettings(settings);
  keepRecognisedCircuit();
  layouts_.clear();
  sinceRecognised_.clear();
  // A circuit already recognised is not searched for again; this also keeps the reset inside
  // recogniseCircuit's own load from starting a second search.
  circuitSearchPending_ = settings.findCircuit && !recognised_ && settings.resultsPath.empty() && !resultsFileExists();
  loadSplits();
}

// --- The circuit recognised by itself

void CTimingPresenter::keepRecognisedCircuit() {
  if (!recognised_ || settings.trackName == *recognised_) return;
  // Example: "circuit" was replaced by "A". If the settings say "circuit" again, "A" is put back
  // below; if they now say "B", the user chose another track and the recognition is dropped with
  // its layouts and samples.
  if (settings.trackName != recognisedFor_) {
    recognised_.reset();
    layouts_.clear();
    sinceRecognised_.clear();
    return;
  }
  settings.trackName = *recognised_;
  screen_.showTrackName(*recognised_);
}

void CTimingPresenter::recogniseCircuit(const TimingSample& sample) {
  // Cleared before looking, so there is one attempt per reset even when no circuit is near.
  circuitSearchPending_ = false;
  const std::vector<KnownCircuit> near =
      circuitsNear(knownCircuits(settings.programFolder), sample.latitude, sample.longitude);
  if (near.empty()) return;
  const std::string name = settings.trackName;
  recognised_ = near.front().name;
  // Both names must be set before loadResults: its resetRun may reload the stored name, and
  // keepRecognisedCircuit needs this one to swap the circuit back in.
  recognisedFor_ = name;
  settings.trackName = *recognised_;
  // Loading starts the run over, but the sentences the receiver is in the middle of belong
  // to the fixes that come next.
  const GpsFix receiving = parser_.fix;
  const bool loaded = loadResults();
  parser_.fix = receiving;
  // loadResults gives false only before it reaches resetRun, so the run is as it was and just the
  // names have to be put back.
  if (!loaded) {  // told; timing goes on as without a track
    recognised_.reset();
    settings.trackName = name;
    return;
  }
  // Set after the load, because resetRun empties layouts_. A single candidate leaves nothing to
  // decide, so no samples are collected for it.
  if (near.size() > 1) layouts_ = near;
  sayCircuit();
}

// The first lap tells the layout. Another one than the circuit loaded is loaded in its
// place, and what was driven since is timed again on its lines, as if it had been
// recognised at once; `step` becomes what the newest sample did there. True when it changed.
bool CTimingPresenter::decideLayout(LapStep& step) {
  // Taken out of the members and cleared at once: an empty layouts_ is what stops timingStep from
  // collecting samples and from deciding a second time, whatever the outcome below.
  const std::vector<KnownCircuit> layouts = std::move(layouts_);
  const std::vector<TimingSample> samples = std::move(sinceRecognised_);
  layouts_.clear();
  sinceRecognised_.clear();
  const std::optional<KnownCircuit> layout = layoutForLap(layouts, laps.lapTable().front().lap.metres);
  if (!layout || layout->name == recognised_ || samples.empty()) return false;
  // Read before anything is changed, so a file that cannot be used leaves the run on the circuit
  // already loaded, without a message.
  const auto file = readResultsFile(layout->path);
  if (!file || file->linesRefused) return false;
  recognised_ = layout->name;
  settings.trackName = layout->name;
  screen_.showTrackName(layout->name);
  loadSplits();
  laps.reset();
  laps.load(*file);
  laps.resume();
  matcher_.reset({});
  referenceHundredths_ = -1;
  live.reset();
  bestSectors_ = laps.bestSectors();
  // With three samples all three are recorded, but only the first two get the best-sector and live
  // updates here. timingStep does those for the third, since it must first show that sample's
  // sector against the bests of the laps before.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    step = laps.record(samples[i], settings.separateFinish);
    if (i + 1 == samples.size()) break;  // the caller goes on with the newest
    if (step.lapCompleted) bestSectors_ = laps.bestSectors();
    updateLiveDelta(step);
  }
  // The log follows the track name; what was recorded so far stays where it went.
  if (settings.recordTracks && logIsOpen()) {
    closeLog();
    // Never asks about earlier records: an open log means logOpenedInRun_ is set, so the new
    // name's file is appended to.
    openLog();
  }
  return true;
}

void CTimingPresenter::sayCircuit() {
  std::string text = tt::CircuitRecognised.in(frenchUi);
  // The text must contain "%s": replace throws std::out_of_range when find gives npos.
  text.replace(text.find("%s"), 2, recognised_.value_or(settings.trackName));
  statusText = text;
  screen_.refresh();
}

// Compares with bestSectors_, so the caller must show a sector before it takes the finished lap
// into the bests. Sector 2 in 1840 against a best of 1860 gives 184 - 186 = -2 tenths and a new
// best.
void CTimingPresenter::showSector(int sector, long hundredths) {
  const std::size_t k = static_cast<std::size_t>(sector - 1);
  const long tenths = kartivo::hundredthsToTenths(hundredths);
  sectorText = "S" + std::to_string(sector) + " " + kartivo::formatShownLapTime(hundredths, settings.hundredths);
  // Stays true when no earlier lap has a time for this sector.
  sectorNewBest = true;
  if (k < bestSectors_.size() && bestSectors_[k].has_value()) {
    const long best = bestSectors_[k].value();
    sectorText += " " + (settings.hundredths ? kartivo::formatSignedLapTimeHundredths(hundredths - best)
                                             : kartivo::formatSignedLapTime(tenths - kartivo::hundredthsToTenths(best)));
    // Judged in hundredths even when tenths are shown: 1841 against 1842 is a new best, an equal
    // time is not.
    sectorNewBest = hundredths < best;
  }
}

// Runs in three stages: a finished lap may become the reference, a new lap restarts the matching,
// then the newest path point is placed on the reference. The reference is settled first so that
// the lap now beginning is already compared with it.
void CTimingPresenter::updateLiveDelta(const LapStep& step) {
  if (step.lapCompleted) {
    const LapResult& lap = laps.lapTable().front().lap;
    // The first eligible lap is taken because -1 means no reference. After that only a strictly
    // faster one replaces it: against 6000, 5950 does and 6000 does not.
    const bool faster = referenceHundredths_ < 0 || lap.hundredths < referenceHundredths_;
    if (!lap.suspect && faster && laps.lastLapTrace().usable()) {
      matcher_.reset(laps.lastLapTrace());
      referenceHundredths_ = lap.hundredths;
    }
  }
  if (step.runStarted || step.lapCompleted) matcher_.restart();
  // An unrecorded sample adds nothing to match, so the previous live figures stay.
  if (!step.recorded) return;
  const std::optional<double> elapsed = laps.runningSeconds();
  if (!elapsed || referenceHundredths_ < 0 || laps.pathPoints().empty()) {
    live.reset();
    return;
  }
  const kartivo::LapPlace place = matcher_.match(laps.pathPoints().back());
  // A point that finds no place on the reference keeps the last figures rather than blanking them.
  if (!place.found) return;
  const kartivo::LiveDelta d = kartivo::liveDelta(*elapsed, place, matcher_.reference());
  live = LiveFigures{laps.nextLapNumber(), *elapsed, place.fraction, d.deltaSeconds, d.predictedSeconds};
  if (onLiveFigures) onLiveFigures(*live);
}

std::string CTimingPresenter::idealText() const {
  const std::optional<long> ideal = laps.idealLapHundredths();
  if (!ideal) return {};
  return tt::IdealLap.in(frenchUi) + kartivo::formatShownLapTime(*ideal, settings.hundredths);
}

// The timer's own text also serves when there is no lap or its time is negative, as there is then
// no figure to format in hundredths.
std::string CTimingPresenter::lastLapText() const {
  if (!settings.hundredths || laps.lapTable().empty() || laps.lapTable().front().lap.hundredths < 0)
    return laps.lastLapText();
  return kartivo::formatLapTimeHundredths(laps.lapTable().front().lap.hundredths);
}

std::string CTimingPresenter::bestLapText() const {
  const std::optional<long> best = bestLapHundredths(laps.lapTable());
  // The timer's "-" is respected even if the table yields a best time.
  if (!settings.hundredths || !best || laps.bestLapText() == "-") return laps.bestLapText();
  return kartivo::formatLapTimeHundredths(*best);
}

std::string CTimingPresenter::lastLapBoundText() const {
  if (laps.lapTable().empty() || !laps.lapTable().front().lap.boundHundredths) return {};
  return lapBoundText(*laps.lapTable().front().lap.boundHundredths);
}

// The first source that applies wins: an explicit splits path, the file beside an explicit results
// path, then the track name. A splitsPath that is set but empty returns empty and so turns splits
// off.
std::string CTimingPresenter::splitsFileName() const {
  if (settings.splitsPath) return *settings.splitsPath;
  if (!settings.resultsPath.empty()) return splitsPathBeside(settings.resultsPath);
  if (settings.trackName.empty()) return {};
  return splitsFilePath(settings.programFolder, settings.trackName);
}

void CTimingPresenter::loadSplits() {
  const std::string path = splitsFileName();
  SplitsRead read;
  if (!path.empty()) read = readSplitsFile(path);
  // The box appears only when the error differs from the last one, so a file that stays unreadable
  // is not reported again at every reset.
  const bool changed = read.error != splitsError_;
  splitsError_ = read.error;
  laps.setSplits(read.splits);
  bestSectors_ = laps.bestSectors();
  sectorText.clear();
  sectorNewBest = false;
  if (changed && !splitsError_.empty())
    messages_.show(tt::ErrorCaption.in(frenchUi), splitsError_, platform::MessageButtons::Ok,
                   platform::MessageIcon::Error);
}

// The log is opened before the timer starts, so that it is ready when a later timingStep writes
// the start line's records. openLog may ask a question and may switch recordTracks off.
void CTimingPresenter::startRun() {
  if (settings.recordTracks) openLog();
  laps.start();
  screen_.clearStatus();
  screen_.showButton(TimingButton::Start, false);
}

// When the timer cannot place the line, buttons and status stay as they are and the caller can try
// again later.
bool CTimingPresenter::placeFinishLine() {
  if (!laps.placeFinishLine()) return false;
  screen_.showButton(TimingButton::Finish, false);
  screen_.showButton(TimingButton::Stop, true);
  screen_.enableButton(TimingButton::Stop, true);
  lineRecords(laps.finishLine(), LineKind::Finish);
  statusText = tt::ReadyForTiming.in(frenchUi);
  screen_.refresh();
  return true;
}

void CTimingPresenter::toggleStop() { laps.toggleStop(); }

// Order within a step: find the circuit, record the sample, log it, settle the layout, show the
// sectors, update the bests, then the live figures. Status and buttons react to a usable fix even
// while timing is stopped, but such a fix is not recorded.
void CTimingPresenter::timingStep(const GpsFix& fix) {
  const TimingSample sample = timingSampleOf(fix);
  const bool usable = isUsableSample(sample, settings.checkSignal);
  // Done before recording, so this same sample is the first one timed on the circuit just loaded.
  if (usable && circuitSearchPending_) recogniseCircuit(sample);
  if (usable) {
    if (!laps.startLineDefined()) {
      screen_.enableButton(TimingButton::Start, true);
      statusText = tt::GoToStartLine.in(frenchUi);
    } else if (laps.finishLineDefined() && statusText == tt::WaitingForSignal.in(frenchUi)) {
      statusText = tt::ReadyForTiming.in(frenchUi);
    }
    screen_.refresh();
  }
  if (laps.stopped() || !usable) return;

  // Kept before it is recorded, so that decideLayout's replay ends with this very sample.
  if (!layouts_.empty()) sinceRecognised_.push_back(sample);
  LapStep step = laps.record(sample, settings.separateFinish);
  // Written before the layout is decided, so the fix goes to the log of the circuit it was driven
  // under.
  if (step.recorded && settings.recordTracks && logIsOpen()) writeRecord(formatFixRecord(fixRecord(fix, sample)));
  const bool layoutChanged = step.lapCompleted && !layouts_.empty() && decideLayout(step);

  if (step.startLinePlaced) {
    if (settings.separateFinish) {
      screen_.enableButton(TimingButton::Finish, true);
      screen_.showButton(TimingButton::Finish, true);
      statusText = tt::GoToFinishLine.in(frenchUi);
    } else {
      statusText = tt::ReadyForTiming.in(frenchUi);
      screen_.showButton(TimingButton::Stop, true);
      screen_.enableButton(TimingButton::Stop, true);
    }
    lineRecords(laps.startLine(), LineKind::Start);
    screen_.refresh();
  }

  // splitCrossed counts from 1, with 0 for none; split 1 closes the sector at index 0.
  if (step.splitCrossed > 0) {
    const auto& running = laps.runningSectors();
    const std::size_t k = static_cast<std::size_t>(step.splitCrossed - 1);
    if (k < running.size() && running[k]) showSector(step.splitCrossed, *running[k]);
  }
  if (step.lapCompleted) {
    const LapResult& lap = laps.lapTable().front().lap;
    // The finish line closes the last sector: a lap with three sectors shows "S3".
    if (!lap.sectors.empty() && lap.sectors.back()) showSector(static_cast<int>(lap.sectors.size()), *lap.sectors.back());
    // Only now may the finished lap count among the bests; earlier, its own last sector would be
    // compared with itself.
    bestSectors_ = laps.bestSectors();
  }
  updateLiveDelta(step);
  if (step.runStarted || step.lapCompleted || step.splitCrossed > 0) {
    statusText = tt::TimingInProgress.in(frenchUi);
    screen_.refresh();
  }
  // After the in-progress text above, which would otherwise overwrite the circuit's name.
  if (layoutChanged) sayCircuit();
  if (step.lapCompleted) screen_.showLapFigures();
  if (step.tested) screen_.showRunningDisplay();
}

// Declining to save also gives true, as does having nothing unsaved.
bool CTimingPresenter::askSaveResults() {
  if (laps.unsavedResults() && ask(tt::SaveQuestion.in(frenchUi))) return saveResults();
  return true;
}

void CTimingPresenter::askReloadResults() {
  if (!resultsFileExists()) {
    tellUnreadableResults();
    return;
  }
  std::string text = tt::ReloadQuestion.in(frenchUi);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, settings.trackName);
  if (ask(text.c_str())) loadResults();
}

// --- Trajectory log

std::string CTimingPresenter::logFileName() const {
  if (!settings.logPath.empty()) return settings.logPath;
  return settings.programFolder + settings.trackName + LogFileSuffix;
}

void CTimingPresenter::openLog() {
  closeLog();
  logFailureShown_ = false;
  // The question is reached only when both flags are false. Yes makes append false and drops the
  // earlier records; any other answer appends.
  const bool append = settings.appendLog || logOpenedInRun_ ||
                      !ask(tt::DeleteRecordsQuestion.in(frenchUi), platform::MessageButtons::YesNoDefaultNo);
  if (!log_.open(logFileName(), append)) {
    messages_.show(tt::InformationCaption.in(frenchUi), cannotRecordText(), platform::MessageButtons::Ok,
                   platform::MessageIcon::Information);
    settings.recordTracks = false;  // for this run only; the stored setting is unchanged
    return;
  }
  logOpenedInRun_ = true;
}

void CTimingPresenter::writeRecord(const std::string& record) {
  // The write is the last test: a record that went through returns here, and only a failed one
  // goes on.
  if (!settings.recordTracks || !log_.isOpen() || log_.write(record)) return;
  logWriteFailed_ = true;
  if (logFailureShown_) return;
  logFailureShown_ = true;
  statusText = cannotRecordText();
  screen_.refresh();
}

// The system's own text, then the log's path and why it failed.
std::string CTimingPresenter::cannotRecordText() const {
  const int error = log_.error();
  std::string text = std::string(tt::CannotRecord.in(frenchUi)) + " " + logFileName() + (frenchUi ? " : " : ": ");
  if (error == ELOOP)  // opened without following links
    text += frenchUi ? "un lien symbolique" : "a symbolic link";
  else
    text += std::strerror(error);
  return text;
}

void CTimingPresenter::lineRecords(const TrackLine& line, LineKind kind) { writeRecord(formatLineRecords(line, kind)); }

FixRecord CTimingPresenter::fixRecord(const GpsFix& fix, const TimingSample& sample) const {
  FixRecord r;
  r.latitude = sample.latitude;
  r.longitude = sample.longitude;
  r.altitude = sample.altitude;
  r.hour = fix.ggaHour;
  r.minute = fix.ggaMinute;
  r.second = fix.ggaSecond;
  r.hundredths = fix.ggaHundredths;
  r.x = sample.planar.X;
  r.y = sample.planar.Y;
  r.speedKmh = speedKmh(fix);
  // Without a source or available pairs, the record simply carries no OBD values.
  if (settings.obdEnabled && obdSource && obdSource->pairsAvailable()) {
    const int count = obdSource->pairCount();
    for (int i = 0; i < count; ++i)
      r.obd.push_back({static_cast<long>(obdSource->pairCode(i)), obdSource->pairValue(i)});
  }
  return r;
}

// --- Results file

std::string CTimingPresenter::resultsFileName() const {
  if (!settings.resultsPath.empty()) return settings.resultsPath;
  return resultsFilePath(settings.programFolder, settings.trackName);
}

bool CTimingPresenter::resultsFileExists() const {
  if (settings.resultsPath.empty() && settings.trackName.empty()) return false;
  return kartivo::regularFileError(resultsFileName()) == 0;
}

bool CTimingPresenter::tellUnreadableResults() {
  if (settings.resultsPath.empty() && settings.trackName.empty()) return false;
  const int error = kartivo::regularFileError(resultsFileName());
  // An absent file is not reported, so loadResults can tell it apart and show its own "no result
  // file" box.
  if (error == 0 || error == ENOENT) return false;
  messages_.show(tt::ErrorCaption.in(frenchUi), kartivo::fileErrorText(resultsFileName(), error, frenchUi),
                 platform::MessageButtons::Ok, platform::MessageIcon::Error);
  return true;
}

bool CTimingPresenter::saveResults() {
  if (laps.lapTable().empty() && resultsFileExists() && !ask(tt::EraseResultsQuestion.in(frenchUi))) {
    // Refusing to erase settles the matter: marked as saved, the empty table is not asked about
    // again.
    laps.markSaved();
    return true;
  }

  int skipped = 0;
  const std::string content =
      formatResultsFile(laps.startLine(), laps.finishLine(), laps.lapTable(), &skipped, laps.lineDefinition());
  // One beep for each row the formatter left out.
  for (int i = 0; i < skipped; ++i) messages_.beep(platform::MessageIcon::Warning);
  if (const int error = kartivo::replaceFileError(resultsFileName(), content); error != 0) {
    std::string text = tt::CannotSave.in(frenchUi);
    text.replace(text.find("%s"), 2, resultsFileName());
    text.replace(text.find("%s"), 2, std::strerror(error));
    messages_.show(tt::ErrorCaption.in(frenchUi), text, platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return false;
  }
  laps.markSaved();
  return true;
}

// Every refusal comes before resetRun, so a failed load leaves the current run untouched. Skipped
// rows only cause a warning, and the rest is loaded.
bool CTimingPresenter::loadResults() {
  const auto file = readResultsFile(resultsFileName());
  if (!file) {
    if (tellUnreadableResults()) return false;
    messages_.show(tt::ErrorCaption.in(frenchUi), tt::NoResultFile.in(frenchUi), platform::MessageButtons::Ok,
                   platform::MessageIcon::Error);
    return false;
  }
  if (file->linesRefused) {
    std::string text = tt::BadLinesRecord.in(frenchUi);
    text.replace(text.find("%s"), 2, resultsFileName());
    messages_.show(tt::ErrorCaption.in(frenchUi), text, platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return false;
  }
  if (file->skippedRows > 0) {
    std::string text = tt::RowsSkipped.in(frenchUi);
    text.replace(text.find("%s"), 2, resultsFileName());
    text.replace(text.find("%d"), 2, std::to_string(file->skippedRows));
    messages_.show(tt::WarningCaption.in(frenchUi), text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  }
  resetRun();
  laps.load(*file);
  bestSectors_ = laps.bestSectors();
  screen_.refresh();
  // resetRun has just shown Start again; the file brings the lines, so the screen goes straight to
  // Stop.
  screen_.showButton(TimingButton::Start, false);
  screen_.showButton(TimingButton::Finish, false);
  // Must follow resetRun, which closes the log and forgets that it was opened in this run; the
  // question about earlier records may therefore come up here.
  if (settings.recordTracks) openLog();
  laps.resume();
  screen_.showLapFigures();
  screen_.showButton(TimingButton::Stop, true);
  screen_.enableButton(TimingButton::Stop, true);
  return true;
}
