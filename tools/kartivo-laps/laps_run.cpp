#include "laps_run.h"

#include <sys/stat.h>

#include <cstdio>

#include "timing/timing_texts.h"

namespace laps {

namespace {

bool allDigits(const std::string& s, std::size_t from, std::size_t count) {
  if (from + count > s.size()) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

bool parseTrigger(const std::string& text, StepTrigger& trigger) {
  if (text.size() == 8 && text[2] == ':' && text[5] == ':' && allDigits(text, 0, 2) && allDigits(text, 3, 2) &&
      allDigits(text, 6, 2)) {
    const unsigned h = std::stoul(text.substr(0, 2)), m = std::stoul(text.substr(3, 2)),
                   s = std::stoul(text.substr(6, 2));
    if (h > 23 || m > 59 || s > 59) return false;
    trigger.kind = StepTrigger::AtTime;
    trigger.timeHundredths = h * 360000u + m * 6000u + s * 100u;
    return true;
  }
  if (text.empty() || text.size() > 12 || !allDigits(text, 0, text.size())) return false;
  const long step = std::stol(text);
  if (step < 1) return false;
  trigger.kind = StepTrigger::AtStep;
  trigger.step = step;
  return true;
}

platform::MessageResult ToolMessages::show(const std::string& caption, const std::string& text,
                                           platform::MessageButtons buttons, platform::MessageIcon) {
  if (buttons == platform::MessageButtons::YesNo) return platform::MessageResult::Yes;
  if (report_) report_(caption + ": " + text);
  return platform::MessageResult::Ok;
}

CLapsRun::CLapsRun(const LapsOptions& options, platform::MessageBoxService& messages)
    : options_(options), model_(parser_, messages) {
  model_.settings.checkSignal = options_.checkSignal;
  model_.settings.separateFinish = options_.finishAt.kind != StepTrigger::Never;
  model_.settings.recordTracks = !options_.logPath.empty();
  model_.settings.appendLog = false;  // a new log: the question is answered Yes
  model_.settings.logPath = options_.logPath;
  model_.settings.resultsPath = options_.trackPath;
  if (options_.startAt.kind == StepTrigger::Never && options_.trackPath.empty()) {
    options_.startAt.kind = StepTrigger::AtStep;
    options_.startAt.step = 1;
  }
  model_.resetRun();
}

bool CLapsRun::begin(std::string& error) {
  if (options_.trackPath.empty()) return true;
  struct stat info {};
  if (::stat(options_.trackPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !model_.resultsFileExists()) {
    error = "cannot read " + options_.trackPath;
    return false;
  }
  model_.loadResults();
  return true;
}

bool CLapsRun::due(const StepTrigger& trigger) const {
  switch (trigger.kind) {
    case StepTrigger::AtStep: return steps_ == trigger.step;
    case StepTrigger::AtTime: return ggaTimeOfDay(parser_.fix) >= trigger.timeHundredths;
    case StepTrigger::Never: break;
  }
  return false;
}

void CLapsRun::beforeStep() {
  ++steps_;
  if (!started_ && due(options_.startAt)) {
    started_ = true;
    model_.startRun();
  }
  if (!finishPlaced_ && (finishPressed_ || due(options_.finishAt))) {
    const bool firstPress = !finishPressed_;
    finishPressed_ = true;
    finishPlaced_ = model_.placeFinishLine();
    if (firstPress && !finishPlaced_) {
      notes_.push_back("step " + std::to_string(steps_) +
                       ": no finishing line yet (no fix 20 m behind); Finish pressed again at every step");
    } else if (!firstPress && finishPlaced_) {
      notes_.push_back("step " + std::to_string(steps_) + ": finishing line placed");
    }
  }
}

void CLapsRun::feed(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t before = parser_.fix.rmcCount;
    parser_.processChar(bytes[i]);
    if (parser_.fix.rmcCount != before) {
      beforeStep();
      model_.timingStep();
    }
  }
}

bool CLapsRun::end(std::string& error) {
  bool ok = true;
  if (model_.logWriteFailed()) {
    error = "cannot write every record to " + options_.logPath + " (is the disk full?)";
    ok = false;
  }
  if (options_.resultsPath.empty()) return ok;
  model_.settings.resultsPath = options_.resultsPath;
  if (!model_.saveResults()) {
    error = "cannot write " + options_.resultsPath;
    return false;
  }
  return ok;
}

std::string rowText(const LapRow& row) {
  std::string text;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    if (i > 0) text += ';';
    text += row.cells[i];
  }
  return text;
}

std::string csvHeader() {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    if (i > 0) text += ';';
    text += timing_text::LapColumns[i].english;
  }
  return text;
}

}  // namespace laps
