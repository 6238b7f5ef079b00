#pragma once
// A standing-start launch as a GPS receiver reports it, for the performance tests: the car
// stands for a while, accelerates along a straight line (one constant acceleration, or a
// profile of phases of constant acceleration, such as gears and shifts) up to a top speed,
// brakes once it has covered a distance, and stands again. One fix every 1/rate s (1, 5,
// 10 or 25 Hz), its time written to the hundredth, as GGA, GSA, GSV (once a second) and RMC.
//
// The instants at which the continuous motion reaches each speed level (every 10 km/h),
// 400 m and 1000 m from the standing point are exact (solved from the even accelerations),
// not taken from the fixes. Position and speed noise change what the sentences report,
// never the motion or the instants. The straight may climb or fall evenly (--grade): the
// GGA altitude follows the distance, which is measured on the map.
//
// The car counts as moving once its speed exceeds MovingKmh, as the performance meter
// tells it; the rollout instant is when it has covered RolloutMetres.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gpssim/circuit.h"
#include "gpssim/nmea_out.h"

namespace gpssim {

inline constexpr double MovingKmh = 1.5;
inline constexpr double RolloutMetres = 0.3;

struct AccelPhase {
  double seconds = 0;  // how long it lasts; the last phase lasts until the top speed
  double accel = 0;    // m/s^2, 0 or more (0: a gear shift)
};

struct LaunchOptions {
  int rateHz = 10;                          // 1, 5, 10 or 25
  double waitSeconds = 5;                   // standing before the launch
  std::vector<AccelPhase> profile{{0, 5}};  // default: 5 m/s^2 all the way
  double topSpeedKmh = 250;
  double brakeAfterMetres = 1200;  // braking starts this far from the standing point
  double brakeAccel = 8;           // m/s^2
  double standAfterSeconds = 2;    // standing after the stop
  double headingDegrees = 30;      // true course of the straight
  GeoPoint origin{47.2, -1.55};    // the standing point
  double altitude = 100;
  int satellites = 8;
  double noiseMetres = 0;     // standard deviation, east and north
  double speedNoiseKmh = 0;   // standard deviation of the reported speed (its magnitude)
  double gradePercent = 0;    // the straight climbs (falls when negative) this much
  std::uint32_t seed = 1;
  std::int64_t startHundredths = 36000 * 100;  // UTC time of day of the first fix
  CalendarDate date;
};

// Checks the options alone; empty when they are usable.
std::string validateLaunch(const LaunchOptions& options);
// "D:A,D:A,..." (seconds:m/s^2); false on anything else.
bool parseProfile(const std::string& text, std::vector<AccelPhase>& profile);

// One instant of the report.
struct LaunchMark {
  std::string label;       // "launch", "moving", "rollout", "60 km/h", "400 m", "stop" ...
  double seconds = 0;      // since the first fix
  double metres = 0;       // from the standing point at that instant
  double speedKmh = 0;     // at that instant
  double maxSpeedKmh = 0;  // highest speed up to that instant
};

struct LaunchFix {
  std::int64_t index = 0;
  double seconds = 0;
  double metres = 0;  // true distance from the standing point
  double speedKmh = 0;
  GeoPoint position;  // reported (noise added)
  FixReport report;
  std::int64_t hundredthsOfDay = 0;  // the time the sentences carry
};

class CLaunchSimulator {
 public:
  explicit CLaunchSimulator(const LaunchOptions& options);
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Launch, moving, rollout, every 10 km/h reached, top speed, 400 m, 1000 m, braking and
  // stop, in time order.
  const std::vector<LaunchMark>& marks() const { return marks_; }
  const LaunchMark* mark(const std::string& label) const;
  double durationSeconds() const { return duration_; }
  std::int64_t fixCount() const { return fixCount_; }

  bool next(LaunchFix& fix);
  std::string sentences(const LaunchFix& fix) const;

  // The motion at a time since the first fix.
  void stateAt(double seconds, double& metres, double& speedKmh) const;
  // Seconds at which the motion first reaches a speed (km/h) or a distance (m); negative
  // when it never does.
  double instantOfSpeed(double kmh) const;
  double instantOfDistance(double metres) const;
  const LaunchOptions& options() const { return options_; }

 private:
  struct Leg {
    double start = 0, duration = 0;
    double s0 = 0, v0 = 0, accel = 0;  // metres, m/s, m/s^2
  };
  void plan();
  void addMarks();

  LaunchOptions options_;
  std::string error_;
  std::vector<Leg> legs_;
  std::vector<LaunchMark> marks_;
  double duration_ = 0;
  std::int64_t fixCount_ = 0;
  std::int64_t nextIndex_ = 0;
  std::mt19937 noise_;
};

// Time of day in hundredths (0 to 8639999) as "hhmmss.ss".
std::string nmeaTimeHundredths(std::int64_t hundredthsOfDay);

// The report: '#' comment lines, then one line per mark
//   label;hh:mm:ss.sss (UTC);seconds since the first fix;metres;km/h;max km/h
// Lines end with LF.
std::string launchReport(const CLaunchSimulator& sim);

// The whole launch as one text.
bool simulateLaunch(const LaunchOptions& options, std::string& nmea, std::string& error);

}  // namespace gpssim
