#pragma once
// The core of kartivo-laps: the timing presenter run on a recorded NMEA stream as the timing
// screen runs it: the bytes go into the parser whole, and every fix it completes gets its
// own timingStep, in order.

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gps/fix_queue.h"
#include "gps/nmea_parser.h"
#include "platform/message_box.h"
#include "step_trigger.h"
#include "timing/timing_presenter.h"

namespace laps {

using tools::StepTrigger;

// "N" (N >= 1) or "HH:MM:SS"; false for anything else.
inline bool parseTrigger(const std::string& text, StepTrigger& trigger) {
  return tools::parseStepTrigger(text, trigger);
}

struct LapsOptions {
  std::string trackPath;  // lines and laps loaded first, as Load does
  StepTrigger startAt;    // Start; at step 1 when neither this nor a track is given
  StepTrigger finishAt;   // Finish: a separate finish line
  bool checkSignal = true;
  std::string logPath;      // trajectory log written, when not empty
  std::string resultsPath;  // results saved at the end, when not empty
  // Split lines; none given: NAME.splits.txt beside the track file, when there is one.
  std::optional<std::string> splitsPath;
  // The live delta of every recorded fix written there when not empty, one row each in the
  // C locale: lap;elapsed_s;reference_fraction;delta_s;predicted_s.
  std::string deltaPath;
};

// Answers every question Yes and hands the texts of information and error boxes to `report`.
class ToolMessages : public platform::MessageBoxService {
 public:
  explicit ToolMessages(std::function<void(const std::string&)> report) : report_(std::move(report)) {}
  platform::MessageResult show(const std::string& caption, const std::string& text, platform::MessageButtons buttons,
                               platform::MessageIcon icon) override;
  void beep(platform::MessageIcon) override {}

 private:
  std::function<void(const std::string&)> report_;
};

class CLapsRun {
 public:
  CLapsRun(const LapsOptions& options, platform::MessageBoxService& messages);

  // Loads the track when one is given; false (and `error`) when it cannot be read.
  bool begin(std::string& error);
  // Any number of bytes, in any pieces.
  void feed(const std::uint8_t* bytes, std::size_t count);
  // Saves the results when asked; false when they could not be written.
  bool end(std::string& error);
  ~CLapsRun();

  const CTimingPresenter& presenter() const { return presenter_; }
  long steps() const { return steps_; }
  bool startPressed() const { return started_; }
  bool finishPressed() const { return finishPressed_; }
  // Notes for the user (a finish line that could not be placed yet, ...).
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  void beforeStep(const GpsFix& fix);
  bool due(const StepTrigger& trigger, const GpsFix& fix) const;

  LapsOptions options_;
  CNmeaParser parser_;
  CTimingPresenter presenter_;
  long steps_ = 0;
  bool started_ = false;
  bool finishPressed_ = false;
  bool finishPlaced_ = false;
  std::vector<std::string> notes_;
  std::FILE* delta_ = nullptr;
  bool deltaFailed_ = false;
};

// A row of --delta.
std::string deltaRow(const CTimingPresenter::LiveFigures& figures);

// How rows are printed: times to the hundredth (--hundredths), the bound cell last
// (--uncertainty).
struct RowFormat {
  bool hundredths = false;
  bool uncertainty = false;
};

// One output row: the eight cells, then the sector cells when the circuit has splits, then
// the bound ("+/-0.05") when asked, joined by ';'. `bestHundredths`: the Delta's reference
// when times are to the hundredth.
std::string rowText(const LapRow& row, const RowFormat& format = {}, std::optional<long> bestHundredths = {});
// The header line of --csv, with `sectors` columns S1, S2 ... after the eight, then "+/-".
std::string csvHeader(std::size_t sectors = 0, const RowFormat& format = {});
// The last line when the circuit has splits: "ideal;TIME" ("ideal;-" while a sector has no
// time in any complete lap).
std::string idealLine(const CLapTimer& laps, const RowFormat& format = {});

}  // namespace laps
