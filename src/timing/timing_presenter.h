#pragma once
// What the timing screen shows of a timing run and asks about it: the status line, the
// Start, Finish and Stop buttons, the questions (save, reload, delete earlier records), and
// the trajectory log and results file of the run. The lap rules are the lap timer's; this
// feeds it the fixes and tells the screen what changed.
//
// The timing screen owns one, calls timingStep for every fix its parser completed (in order,
// each once) and the operations from its buttons; it reaches the screen only through TimingScreen and asks its questions
// through a MessageBoxService, so kartivo-laps runs it from a file of fixes without a screen.
// The owner calls resetRun once before the first step, as the screen does when it opens.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gps/nmea_parser.h"
#include "obd/obd_value_source.h"
#include "platform/message_box.h"
#include "timing/circuit_finder.h"
#include "timing/lap_timer.h"
#include "timing/timing_screen.h"
#include "timing/timing_settings.h"
#include "timing/trajectory_log.h"

class CTimingPresenter {
 public:
  CTimingPresenter(CNmeaParser& parser, platform::MessageBoxService& messages, TimingScreen* screen = nullptr);
  CTimingPresenter(const CTimingPresenter&) = delete;
  CTimingPresenter& operator=(const CTimingPresenter&) = delete;

  // Operations of the screen.
  void resetRun();
  void startRun();
  bool placeFinishLine();
  void toggleStop();
  // One fix, as the parser completed it (CNmeaParser::epochFix).
  void timingStep(const GpsFix& fix);
  // False when the user wanted the results saved and they could not be (the error shown):
  // a screen about to close then stays open, so nothing is lost unknowingly.
  bool askSaveResults();
  void askReloadResults();

  // Trajectory log.
  std::string logFileName() const;
  // Opens the log for appending. The first opening in a run (since the last reset) asks
  // whether earlier records go, unless the settings append, with No as the default answer;
  // reopening the log of the run in progress (after the viewer, after Settings) never asks.
  void openLog();
  void closeLog() { log_.close(); }
  bool logIsOpen() const { return log_.isOpen(); }
  // A record, when logging is on and the log is open. The first record that cannot be
  // written (a full card) is told in the status line, once per opening of the log.
  void writeRecord(const std::string& record);
  // "Impossible to record the ways !" followed by the log's path and the reason.
  std::string cannotRecordText() const;
  // A record could not be written since the program started.
  bool logWriteFailed() const { return logWriteFailed_; }
  // The fix record of a sample of `fix`, with the OBD pairs.
  FixRecord fixRecord(const GpsFix& fix, const TimingSample& sample) const;

  // Results file. saveResults is true when the file now holds the table (or the user kept
  // the old file); false when it could not be written: an error names the file and the
  // reason, the old file is untouched and the results still count as unsaved.
  std::string resultsFileName() const;
  // A regular file can be read there (a FIFO, a device or a folder planted under its name
  // is never opened blocking, and is no results file).
  bool resultsFileExists() const;
  // Something that is not a readable file stands there: an error box names it and the
  // reason; false (nothing shown) when it is readable or absent.
  bool tellUnreadableResults();
  bool saveResults();
  bool loadResults();

  // The circuit recognised by itself. With settings.findCircuit and no track file of the
  // track name, the first usable fix after a reset picks the nearest circuit among the
  // program folder's track files whose start line lies within 2 km, and loads it as Load
  // does (its lines and laps, no question); the status line names it. Of layouts sharing
  // that start line, the one whose length is nearest the first lap completed wins: the run
  // so far is timed again on its lines. None near: nothing changes. The circuit then stands
  // for the track name, across resets, while the settings give the name it replaced.
  const std::optional<std::string>& recognisedCircuit() const { return recognised_; }
  // After the owner took settings: a recognised circuit is kept while they still give the
  // name it replaced, and forgotten when they name another track.
  void keepRecognisedCircuit();

  // Split lines: read at every reset from the splits file of the settings into the lap
  // timer. A file that cannot be read gives no split; its error is kept (and shown).
  std::string splitsFileName() const;
  void loadSplits();
  const std::string& splitsError() const { return splitsError_; }

  TimingSettings settings;
  bool frenchUi = false;
  ObdValueSource* obdSource = nullptr;

  CLapTimer laps;          // the run itself
  // What the screen shows of the run.
  LapBoard board() const { return LapBoard(laps); }
  // A break in the fixes: the lap in progress ends without a row.
  void gpsRunBroken() { laps.endLapInProgress(false); }
  std::string statusText;  // the status line
  // The sector just timed, as the screen shows it while timing: "S2 18''4 -0''2" (its
  // difference to the best of that sector in the laps before); empty until a split or,
  // with splits, a lap end. sectorNewBest: no earlier lap timed that sector faster.
  std::string sectorText;
  bool sectorNewBest = false;
  // "ideal 50''9" when the circuit has splits and every sector has a best, else empty.
  std::string idealText() const;
  // The last and best lap as the figures show them: to the hundredth with that setting,
  // else the lap timer's tenths texts.
  std::string lastLapText() const;
  std::string bestLapText() const;
  // The last lap's bound, "+/-0.05", shown small beside it; empty while it has none.
  std::string lastLapBoundText() const;

  // The running lap against the reference lap (the session's fastest lap that is not
  // suspect), at the newest fix: matched by position on the reference's path.
  struct LiveFigures {
    int lap = 0;                // the lap in progress
    double elapsedSeconds = 0;  // since its start crossing
    double fraction = 0;        // of the reference lap, where the fix was matched
    double deltaSeconds = 0;    // elapsed minus the reference's time there
    double predictedSeconds = 0;
  };
  std::optional<LiveFigures> live;  // none while no lap runs or no reference exists
  // Called with every new live figure (kartivo-laps --delta writes them).
  std::function<void(const LiveFigures&)> onLiveFigures;

 private:
  void lineRecords(const TrackLine& line, LineKind kind);
  void recogniseCircuit(const TimingSample& sample);
  bool decideLayout(LapStep& step);
  void sayCircuit();
  bool ask(const char* question, platform::MessageButtons buttons = platform::MessageButtons::YesNo);

  CNmeaParser& parser_;
  platform::MessageBoxService& messages_;
  TimingScreen nullScreen_;
  TimingScreen& screen_;
  TrajectoryLogWriter log_;
  void showSector(int sector, long hundredths);
  void updateLiveDelta(const LapStep& step);
  kartivo::LapMatcher matcher_;
  long referenceHundredths_ = -1;  // lap time of the reference; -1 when none
  std::vector<std::optional<long>> bestSectors_;  // over the laps completed before
  std::string splitsError_;
  bool circuitSearchPending_ = false;
  std::optional<std::string> recognised_;  // the circuit recognised, its track name
  std::string recognisedFor_;              // the track name of the settings it stands for
  // Layouts sharing the recognised circuit's start line, until the first lap decides, and
  // the samples given to the lap timer since the circuit was loaded.
  std::vector<KnownCircuit> layouts_;
  std::vector<TimingSample> sinceRecognised_;
  bool logFailureShown_ = false;
  bool logOpenedInRun_ = false;
  bool logWriteFailed_ = false;
};
