#include "timing/timing_presenter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_replace.h"
#include "common/numtext.h"
#include "timing/timing_texts.h"

namespace tt = timing_text;

CTimingPresenter::CTimingPresenter(CNmeaParser& parser, platform::MessageBoxService& messages, TimingScreen* screen)
    : parser_(parser), messages_(messages), screen_(screen ? *screen : nullScreen_) {
  statusText = tt::WaitingForSignal.in(frenchUi);
}

bool CTimingPresenter::ask(const char* question, platform::MessageButtons buttons) {
  return messages_.show(tt::QuestionCaption.in(frenchUi), question, buttons,
                        platform::MessageIcon::Question) == platform::MessageResult::Yes;
}

void CTimingPresenter::resetRun() {
  parser_.reset();
  closeLog();
  logOpenedInRun_ = false;
  laps.reset();
  screen_.enableButton(TimingButton::Start, false);
  screen_.showButton(TimingButton::Start, true);
  screen_.enableButton(TimingButton::Finish, false);
  screen_.showButton(TimingButton::Finish, false);
  statusText = tt::WaitingForSignal.in(frenchUi);
  screen_.refresh();
  screen_.loadSettings(settings);
}

void CTimingPresenter::startRun() {
  if (settings.recordTracks) openLog();
  laps.start();
  screen_.clearStatus();
  screen_.showButton(TimingButton::Start, false);
}

bool CTimingPresenter::placeFinishLine() {
  if (!laps.placeFinishLine()) return false;
  screen_.showButton(TimingButton::Finish, false);
  screen_.showButton(TimingButton::Stop, true);
  screen_.enableButton(TimingButton::Stop, true);
  lineRecords(laps.finishLine, LineKind::Finish);
  statusText = tt::ReadyForTiming.in(frenchUi);
  screen_.refresh();
  return true;
}

void CTimingPresenter::toggleStop() { laps.toggleStop(); }

void CTimingPresenter::timingStep(const GpsFix& fix) {
  const TimingSample sample = timingSampleOf(fix);
  const bool usable = isUsableSample(sample, settings.checkSignal);
  if (usable) {
    if (!laps.startLineDefined) {
      screen_.enableButton(TimingButton::Start, true);
      statusText = tt::GoToStartLine.in(frenchUi);
    } else if (laps.finishLineDefined && statusText == tt::WaitingForSignal.in(frenchUi)) {
      statusText = tt::ReadyForTiming.in(frenchUi);
    }
    screen_.refresh();
  }
  if (laps.stopped || !usable) return;

  const LapStep step = laps.record(sample, settings.separateFinish);
  if (step.recorded && settings.recordTracks && logIsOpen()) writeRecord(formatFixRecord(fixRecord(fix, sample)));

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
    lineRecords(laps.startLine, LineKind::Start);
    screen_.refresh();
  }

  if (step.runStarted || step.lapCompleted) {
    statusText = tt::TimingInProgress.in(frenchUi);
    screen_.refresh();
  }
  if (step.lapCompleted) screen_.showLapFigures();
  if (step.tested) screen_.showRunningDisplay();
}

bool CTimingPresenter::askSaveResults() {
  if (laps.unsavedResults && ask(tt::SaveQuestion.in(frenchUi))) return saveResults();
  return true;
}

void CTimingPresenter::askReloadResults() {
  if (!resultsFileExists()) return;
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
  const bool append = settings.appendLog || logOpenedInRun_ ||
                      !ask(tt::DeleteRecordsQuestion.in(frenchUi), platform::MessageButtons::YesNoDefaultNo);
  if (!log_.open(logFileName(), append)) {
    messages_.show(tt::InformationCaption.in(frenchUi), tt::CannotRecord.in(frenchUi), platform::MessageButtons::Ok,
                   platform::MessageIcon::Information);
    settings.recordTracks = false;  // for this run only; the stored setting is unchanged
    return;
  }
  logOpenedInRun_ = true;
}

void CTimingPresenter::writeRecord(const std::string& record) {
  if (!settings.recordTracks || !log_.isOpen() || log_.write(record)) return;
  logWriteFailed_ = true;
  if (logFailureShown_) return;
  logFailureShown_ = true;
  statusText = tt::CannotRecord.in(frenchUi);
  screen_.refresh();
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
  const int fd = ::open(resultsFileName().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool CTimingPresenter::saveResults() {
  const bool wasUnsaved = laps.unsavedResults;
  laps.unsavedResults = false;
  if (laps.lapTable.empty() && resultsFileExists() && !ask(tt::EraseResultsQuestion.in(frenchUi))) return true;

  int skipped = 0;
  const std::string content =
      formatResultsFile(laps.startLine, laps.finishLine, laps.lapTable, &skipped, laps.lineDefinition);
  for (int i = 0; i < skipped; ++i) messages_.beep(platform::MessageIcon::Warning);
  if (!kartivo::replaceFile(resultsFileName(), content)) {
    const int error = errno;
    laps.unsavedResults = wasUnsaved;
    std::string text = tt::CannotSave.in(frenchUi);
    text.replace(text.find("%s"), 2, resultsFileName());
    text.replace(text.find("%s"), 2, std::strerror(error));
    messages_.show(tt::ErrorCaption.in(frenchUi), text, platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return false;
  }
  return true;
}

bool CTimingPresenter::loadResults() {
  const auto file = readResultsFile(resultsFileName());
  if (!file) {
    messages_.show(tt::ErrorCaption.in(frenchUi), tt::NoResultFile.in(frenchUi), platform::MessageButtons::Ok,
                   platform::MessageIcon::Error);
    return false;
  }
  resetRun();
  laps.load(*file);
  screen_.refresh();
  screen_.showButton(TimingButton::Start, false);
  screen_.showButton(TimingButton::Finish, false);
  if (settings.recordTracks) openLog();
  laps.stopped = false;
  screen_.showLapFigures();
  screen_.showButton(TimingButton::Stop, true);
  screen_.enableButton(TimingButton::Stop, true);
  return true;
}
