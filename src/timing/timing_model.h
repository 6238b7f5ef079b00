#pragma once
// The state and the per-fix logic of a timing run: which fixes are recorded, when the start
// (and a separate finish) line is placed, when the timed run starts, when a lap ends, and
// each lap's time, distance and speeds in the lap table. Also the trajectory log the run
// writes and the results file it saves and loads.
//
// The timing screen owns one, calls timingStep on its 100 ms timer and the operations from
// its buttons; it reaches the screen only through TimingScreen and asks its questions
// through a MessageBoxService, so it runs as well from a file of fixes without any screen.
//
// The owner calls resetRun once before the first step, as the screen does when it opens.
//
// Times are the GPS time of day (UTC hundredths, from GGA), never the device clock. A lap or
// a fix pair that spans midnight UTC is timed as the real interval: a negative difference of
// more than half a day gets a day added. A lap of 0 tenths (two crossings within one tenth,
// as when a fix lies exactly on the line) shows "-" as its average speed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gps/nmea_parser.h"
#include "platform/message_box.h"
#include "timing/geometry.h"
#include "timing/obd_value_source.h"
#include "timing/timing_screen.h"
#include "timing/timing_settings.h"

struct ClockTime {
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t hundredths = 0;
  bool operator==(const ClockTime&) const = default;
};

// One row of the lap table: #, Time, Delta, MaxSp, AvrSp, Distance, Start, Finish.
struct LapRow {
  std::array<std::string, 8> cells;
  bool operator==(const LapRow&) const = default;
};

class CTimingModel {
 public:
  static constexpr int NoBestLap = 2000000000;
  static constexpr std::uint32_t DayHundredths = 8640000;

  CTimingModel(CNmeaParser& parser, platform::MessageBoxService& messages, TimingScreen* screen = nullptr);
  ~CTimingModel();
  CTimingModel(const CTimingModel&) = delete;
  CTimingModel& operator=(const CTimingModel&) = delete;

  // Operations of the screen.
  void resetRun();
  void startRun();
  bool placeFinishLine();
  void toggleStop();
  void timingStep();
  void recomputeLapTable();
  void askSaveResults();
  void askReloadResults();

  // Trajectory log.
  std::string logFileName() const;
  void openLog();
  void closeLog();
  bool logIsOpen() const { return logFd >= 0; }
  void writeRecord(const std::string& record);

  // Results file. saveResults is true when the file now holds the table (or the user kept
  // the old file); false when it could not be written, the old file then being untouched
  // and the results still counting as unsaved.
  std::string resultsFileName() const;
  bool resultsFileExists() const;
  bool saveResults();
  bool loadResults();

  // The running lap time as the screen shows it: "-" when no lap runs, else whole seconds,
  // "%ld''" below 59 s and "%ld'%02ld" from 59 s on.
  std::string runningLapText() const;

  // Record texts of the log (with CR LF).
  std::string fixRecord(const PlanarPosition& planar) const;
  static std::string lineRecords(const TrackLine& line, bool start);

  // Wiring and settings.
  TimingSettings settings;
  bool frenchUi = false;
  ObdValueSource* obdSource = nullptr;

  // Timing state.
  std::vector<std::string> pathX, pathY, pathSpeed;
  std::vector<std::uint32_t> pathTime;
  std::vector<PlanarPoint> pathPoints;  // pathX, pathY parsed back: the six-decimal values
  bool stopped = true;
  bool waitingForStart = true;
  bool startLineDefined = false;
  bool finishLineDefined = false;
  bool unsavedResults = false;
  double lapMaxSpeed = 0;
  double lapDistance = 0;
  TrackLine startLine, finishLine;
  int nextLapNumber = 1;
  int processedCount = -1;
  int bestLapTenths = NoBestLap;
  int lapStartIndex = -1;
  std::string lastLapText = "-";
  std::string bestLapText = "-";
  int lastLapColour = 0;  // 0 none (white), 1 new best (green), 2 not (red)
  std::string statusText;
  ClockTime lapStartTime, lapEndTime;
  std::int32_t lastRmcCount = -1;
  std::vector<LapRow> lapTable;  // newest first

 private:
  void trimPath();
  void completeLap(const ClockTime& crossing, double remainder);
  std::string lapLine(const LapRow& row) const;

  CNmeaParser& parser_;
  platform::MessageBoxService& messages_;
  TimingScreen nullScreen_;
  TimingScreen& screen_;
  int logFd = -1;
};

// Time of day split into its parts; hundredths below one day.
ClockTime splitTimeOfDay(std::uint32_t hundredths);
