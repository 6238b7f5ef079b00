/*
 * Times a recorded NMEA stream by driving a timing presenter: the options become its settings, and
 * the Start and Finish buttons become triggers tested ahead of each timing step. A run goes begin,
 * then feed as often as needed, then end. begin opens the delta file and loads the track, feed
 * turns completed fixes into steps, and end closes the delta file and saves the results. The free
 * functions at the end turn laps and live figures into lines joined by semicolons.
 */
#include "laps_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/numtext.h"
#include "timing/lap_time.h"
#include "timing/timing_texts.h"

namespace laps {

// A question's text is not passed on, and with an empty report_ the other texts are dropped.
platform::MessageResult ToolMessages::show(const std::string& caption, const std::string& text,
                                           platform::MessageButtons buttons, platform::MessageIcon) {
  if (platform::isQuestion(buttons)) return platform::MessageResult::Yes;
  if (report_) report_(caption + ": " + text);
  return platform::MessageResult::Ok;
}

CLapsRun::CLapsRun(const LapsOptions& options, platform::MessageBoxService& messages)
    : options_(options), presenter_(parser_, messages) {
  presenter_.settings.checkSignal = options_.checkSignal;
  presenter_.settings.separateFinish = options_.finishAt.kind != StepTrigger::Never;
  presenter_.settings.recordTracks = !options_.logPath.empty();
  presenter_.settings.appendLog = false;  // a new log: the question is answered Yes
  presenter_.settings.logPath = options_.logPath;
  presenter_.settings.resultsPath = options_.trackPath;
  presenter_.settings.splitsPath = options_.splitsPath;
  if (!options_.splitsPath && options_.trackPath.empty()) presenter_.settings.splitsPath = "";
  // With neither a track nor a trigger no start line would exist, so Start is pressed at step 1.
  // beforeStep raises steps_ from 0 before it tests, so step 1 is the first fix.
  if (options_.startAt.kind == StepTrigger::Never && options_.trackPath.empty()) {
    options_.startAt.kind = StepTrigger::AtStep;
    options_.startAt.step = 1;
  }
  presenter_.resetRun();
}

// Closes the file of a run that never reached a close in end(), which nulls delta_ so that it is
// not closed twice.
CLapsRun::~CLapsRun() {
  if (delta_) std::fclose(delta_);
}

bool CLapsRun::begin(std::string& error) {
  if (!presenter_.splitsError().empty()) {
    error = "the split lines cannot be used";
    return false;
  }
  if (!options_.deltaPath.empty()) {
    delta_ = std::fopen(options_.deltaPath.c_str(), "wb");
    if (!delta_) {
      error = "cannot write " + options_.deltaPath + ": " + std::strerror(errno);
      return false;
    }
    // A short write only raises deltaFailed_: timing goes on and end() reports it.
    presenter_.onLiveFigures = [this](const CTimingPresenter::LiveFigures& f) {
      const std::string row = deltaRow(f);
      if (std::fwrite(row.data(), 1, row.size(), delta_) != row.size()) deltaFailed_ = true;
    };
  }
  if (options_.trackPath.empty()) return true;
  struct stat info {};
  // A directory or device is refused here, before the presenter is asked to load it.
  if (::stat(options_.trackPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !presenter_.resultsFileExists()) {
    error = "cannot read " + options_.trackPath;
    return false;
  }
  // A refused file has been said (a line 1 that is not eight numbers); timing on it would
  // time nothing right.
  if (!presenter_.loadResults()) {
    error = "cannot load " + options_.trackPath;
    return false;
  }
  return true;
}

// AtStep holds for a single step, AtTime from its time onwards: 12:00:00 is 4320000 hundredths, so
// a fix at 4320020 is due.
bool CLapsRun::due(const StepTrigger& trigger, const GpsFix& fix) const {
  switch (trigger.kind) {
    case StepTrigger::AtStep: return steps_ == trigger.step;
    case StepTrigger::AtTime: return ggaTimeOfDay(fix) >= trigger.timeHundredths;
    case StepTrigger::Never: break;
  }
  return false;
}

void CLapsRun::beforeStep(const GpsFix& fix) {
  ++steps_;
  if (!started_ && due(options_.startAt, fix)) {
    started_ = true;
    presenter_.startRun();
  }
  // finishPressed_ stays set, so an AtStep trigger that held once still leads to a new try at each
  // later step until a line is placed.
  if (!finishPlaced_ && (finishPressed_ || due(options_.finishAt, fix))) {
    // Read before the flag is set; a line placed at the first press leaves no note.
    const bool firstPress = !finishPressed_;
    finishPressed_ = true;
    finishPlaced_ = presenter_.placeFinishLine();
    if (firstPress && !finishPlaced_) {
      notes_.push_back("step " + std::to_string(steps_) +
                       ": no finishing line yet (no fix 20 m behind); Finish pressed again at every step");
    } else if (!firstPress && finishPlaced_) {
      notes_.push_back("step " + std::to_string(steps_) + ": finishing line placed");
    }
  }
}

void CLapsRun::feed(const std::uint8_t* bytes, std::size_t count) {
  CFixQueue fixes(parser_);  // for this call only: every fix is stepped before it returns
  fixes.feed(bytes, count);
  fixes.consume([this](const GpsFix& fix) {
    beforeStep(fix);
    presenter_.timingStep(fix);
  });
}

bool CLapsRun::end(std::string& error) {
  bool ok = true;
  if (delta_) {
    // Buffered rows may reach the disk only here, so the close can fail although each fwrite
    // succeeded.
    if (std::fclose(delta_) != 0) deltaFailed_ = true;
    delta_ = nullptr;
    presenter_.onLiveFigures = nullptr;
    if (deltaFailed_) {
      error = "cannot write every row to " + options_.deltaPath;
      ok = false;
    }
  }
  if (presenter_.logWriteFailed()) {
    error = "cannot write every record to " + options_.logPath + " (is the disk full?)";
    ok = false;
  }
  // A failed delta or log file does not prevent the save; with several failures, error keeps the
  // last one.
  if (options_.resultsPath.empty()) return ok;
  // Until now this path named the track to load; it changes only here so that the save does not go
  // to the track file.
  presenter_.settings.resultsPath = options_.resultsPath;
  if (!presenter_.saveResults()) {
    error = "cannot write " + options_.resultsPath;
    return false;
  }
  return ok;
}

std::string deltaRow(const CTimingPresenter::LiveFigures& f) {
  return std::to_string(f.lap) + ";" + kartivo::formatFixed(f.elapsedSeconds, 2) + ";" +
         kartivo::formatFixed(f.fraction, 4) + ";" + kartivo::formatFixed(f.deltaSeconds, 3) + ";" +
         kartivo::formatFixed(f.predictedSeconds, 3) + "\n";
}

std::string rowText(const LapRow& row, const RowFormat& format, std::optional<long> bestHundredths) {
  std::vector<std::string> cells = shownLapCells(row, bestHundredths, format.hundredths);
  // The bound is the last cell, with or without sector cells before it, so this removes nothing
  // else.
  if (!format.uncertainty) cells.pop_back();
  std::string text;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += ';';
    text += cells[i];
  }
  return text;
}

std::string csvHeader(std::size_t sectors, const RowFormat& format) {
  std::string text;
  for (int i = 0; i < LapCellCount; ++i) {
    if (i > 0) text += ';';
    text += timing_text::LapColumns[i].english;
  }
  // Sectors count from 1: 3 gives ";S1;S2;S3", and 0 adds nothing.
  for (std::size_t i = 1; i <= sectors; ++i) text += ";S" + std::to_string(i);
  if (format.uncertainty) text += std::string(";") + BoundColumnHeading;
  return text;
}

std::string idealLine(const CLapTimer& laps, const RowFormat& format) {
  const std::optional<long> ideal = laps.idealLapHundredths();
  return std::string("ideal;") + (ideal ? kartivo::formatShownLapTime(*ideal, format.hundredths) : "-");
}

}  // namespace laps
