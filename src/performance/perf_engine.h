#pragma once
// PerfEngine: the acceleration runs of the performance screen. The user picks a test and
// presses Go; the engine records the run as samples (position, speed, time of day), starts
// it by the start rule, ends it by the test's end rule and computes its result: the time to
// 100 or 200 km/h, the time to cover 400 or 1000 m, or the times between speed levels. It
// uses no window, file or sound: processTick reports what happened and the screen shows
// texts, plays the beep and enables buttons.
//
// Time is the fix time to the hundredth: the GGA time with its hundredths for the GPS, the
// device's UTC clock (milliseconds) when the speed comes from the OBD adapter. A run across
// midnight UTC stays continuous: the samples after midnight carry a day more.
//
// A run's distance is the receiver's own speed integrated over the fix times (trapezoids),
// counted from the instant the car starts moving (its speed above MovingKmh, the instant
// interpolated): position jitter adds nothing to it. The positions (a local east-north
// plane at the run's first sample, and the stored planar X and Y of the files) stay for
// the graph.
//
// The clock runs from the beep (GPS speed: the time includes the reaction, which the
// result also gives apart), from the interpolated instant of leaving 0 (OBD speed), or,
// with rollout, from the instant the car has covered its first RolloutMetres. A run keeps
// the speed source and clock it started with; when that source goes away the run is
// abandoned. A car already moving at the beep is a false start: the run ends at once,
// without a result.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "gps/gps_fix.h"

// The tests, in the order of the screen's list.
enum class PerfTest { ZeroTo100 = 0, ZeroTo200 = 1, Distance400 = 2, Distance1000 = 3, Intermediate = 4 };

inline constexpr int PerfTestCount = 5;
// The test of a list index; nullopt outside 0 to 4.
std::optional<PerfTest> perfTestOf(int index);
inline bool hasResultLine(PerfTest test) { return test != PerfTest::Intermediate; }

// One recorded sample.
struct PerfSample {
  double x = 0;                 // stored planar X (geodeticToPlanar), six decimals
  double y = 0;                 // stored planar Y, six decimals
  double speed = 0;             // km/h, two decimals
  std::uint32_t timeOfDay = 0;  // UTC hundredths since the midnight before the run
  PlanarPoint ground;           // metres east and north of the run's first sample
  double altitude = 0;          // GGA altitude, metres (not stored in files)
  double distance = 0;          // metres driven since the car started moving (computed)
  bool operator==(const PerfSample&) const = default;
};

// Above this speed the car moves; the rollout of drag strips (one foot).
inline constexpr double MovingKmh = 1.5;
inline constexpr double RolloutMetres = 0.3;
// A slope beyond this (either way) makes a result not comparable.
inline constexpr double ComparableSlopePercent = 1.0;

// Ground distance between two samples.
double segmentLength(const PerfSample& a, const PerfSample& b);

// One row of the intermediate table: from `lower` to `upper` km/h in `seconds`.
struct IntermediateRow {
  int lower = 0;
  int upper = 0;
  double seconds = 0;
  bool operator==(const IntermediateRow&) const = default;
};

// What a result line adds to the time and the figure; stored with the result.
struct PerfRunNotes {
  std::optional<double> reactionSeconds;  // GPS runs: from the beep to moving
  std::optional<double> slopePercent;     // height gained over the run's distance
  bool rollout = false;                   // timed from the first RolloutMetres
  bool operator==(const PerfRunNotes&) const = default;
};

// What one tick gathers.
struct PerfTickInput {
  GpsFix fix;                       // the parser's latest fix
  std::uint32_t fixTime = 0;        // its GGA time, UTC hundredths
  bool checkSignal = true;          // "SignalFiable"
  bool obdSpeedActive = false;      // OBD on, its port open, polling
  double obdSpeedKmh = 0;           // the latest OBD vehicle speed
  std::uint32_t deviceUtcTime = 0;  // the device's UTC time of day, hundredths
  std::uint32_t deviceSeconds = 0;  // the device clock, whole seconds
};

// What one tick did, for the screen; a start and an end in the same tick are handled in
// that order.
struct PerfEvents {
  bool ready = false;       // usable fix, no run armed
  bool runStarted = false;  // the run began at this tick
  bool startBeep = false;   // with runStarted: GPS speed, the beep is due
  bool runEnded = false;    // the end rule held (or a false start): the result is computed
  bool sourceLost = false;  // the run's OBD speed went away: the run is abandoned
  bool none() const { return !ready && !runStarted && !runEnded && !sourceLost; }
};

class PerfEngine {
 public:
  static constexpr std::uint32_t StartDelaySeconds = 4;
  static constexpr double IntermediateDropKmh = 20.0;
  static constexpr double MaxLevelKmh = 1e6;
  // A slope needs this much distance between the first and the last second.
  static constexpr double MinimumSlopeRunMetres = 20.0;

  // --- Settings read from the screen's controls
  PerfTest testKind = PerfTest::ZeroTo100;
  int fromSpeed = 60;
  int stepSpeed = 20;  // at least 1
  bool rollout = false;  // the clock starts after the first RolloutMetres

  // --- The run
  std::vector<PerfSample> samples;
  PerfTest samplesTest = PerfTest::ZeroTo100;  // the test the samples belong to
  bool armed = false;
  bool started = false;
  std::uint32_t goTime = 0;  // device clock at Go, seconds
  std::int32_t lastRmcCount = -1;
  double runMaxSpeed = 0;
  bool runUsesObd = false;   // the run's speed source and clock, kept for the whole run
  bool runRollout = false;   // the run is timed with rollout

  // --- The result of the samples' run (tests 0 to 3)
  bool hasResult = false;       // false: the result line reads "-"
  std::int32_t resultTime = 0;  // hundredths from the clock's origin to the threshold
  double resultDistance = 0;    // tests 0, 1: metres to the speed threshold
  double resultMaxSpeed = 0;    // tests 2, 3: highest speed up to the distance
  bool falseStart = false;      // moving at the beep: no result
  std::optional<double> reactionSeconds;  // GPS runs: from the beep to moving
  std::optional<double> slopePercent;     // height gained over the run's distance
  PerfRunNotes notes() const { return {reactionSeconds, slopePercent, runRollout}; }

  // Go: a new run of testKind, waiting for its start; the samples and the result go.
  void arm(std::uint32_t deviceSeconds);
  // The device slept: the run is abandoned (its samples stay, without a result).
  void disarm();
  PerfEvents processTick(const PerfTickInput& input);

  // The interpolations of the end rules; they read the samples and set the result.
  void findSpeedCrossing(double threshold);
  bool findDistanceCrossing(double threshold);
  std::vector<IntermediateRow> buildIntermediateTable(int from, int step) const;
  std::vector<IntermediateRow> buildIntermediateTable() const { return buildIntermediateTable(fromSpeed, stepSpeed); }

  // "7.3 sec., 42 m" (tests 0, 1), "14.2 sec., max spd=152 km/h" (tests 2, 3; French
  // "vmax="), then what the run adds in parentheses: "(reaction 0.6 s, rollout,
  // slope +1.2 %)", the slope followed by ": not comparable" beyond 1 % either way.
  // "false start", or "-" when the samples' run has no result.
  std::string resultText(bool frenchUi) const;
  bool comparable() const { return !slopePercent || std::abs(*slopePercent) <= ComparableSlopePercent; }

  // Where the samples' run starts: the moving instant and the clock's origin, in sample
  // time (hundredths); the samples' distances are filled in. False while the car has not
  // moved.
  struct Timeline {
    bool moving = false;
    double movingTime = 0;
    double clockOrigin = 0;
  };
  Timeline placeAlongRun();

  // A stored run replaces the samples: `samples` as read (ground positions filled here),
  // and for tests 0 to 3 the stored result when the file had one, with its notes.
  void loadRun(PerfTest test, std::vector<PerfSample> stored, std::optional<std::int32_t> storedTime,
               double storedFigure, const PerfRunNotes& storedNotes = {});

 private:
  bool recordSample(const PerfSample& sample);
  bool endOfRun(double speed);
  void computeSlope();
  // Distance and instant within the pair (i, i + 1) of the timeline.
  // Where the motion of the pair of samples i, i + 1 starts: the first sample, or the
  // moving instant when that lies inside the pair (time, km/h, metres).
  struct PairStart {
    double time, speed, distance;
  };
  PairStart pairStart(std::size_t i, const Timeline& line) const;
  double distanceInPair(std::size_t i, const Timeline& line, double time) const;
  double instantOfDistanceInPair(std::size_t i, const Timeline& line, double metres) const;

  // The latest fix of the run (or, with OBD, before it) still standing: time and speed.
  // Identical fixes are stored once, so the stored samples may not hold it.
  bool moved_ = false;
  bool haveStill_ = false;
  double stillTime_ = 0;
  double stillSpeed_ = 0;

  LocalPlane plane_;  // the run's ground plane, at its first sample
};

// A time of day (hundredths; taken modulo a day) as it follows the previous sample time:
// with the days of `previous`, and one more when it went back by more than half a day
// (midnight passed), so that differences stay the real intervals.
std::uint32_t continueAfter(std::uint32_t previous, std::uint32_t time);
