#pragma once
// A car driving laps of a circuit, as a GPS receiver reports it: one fix every 1/rate s,
// each written as GGA, GSA, GSV (once a second) and RMC sentences.
//
// The car starts at the first circuit point at the speed given there and drives until it
// has crossed the start line laps + 1 times, then the run-out distance further. Between
// points it runs straight on the ground (in the circuit's GroundPlane). The crossings are
// the instants its continuous path meets the start line (computed exactly from the even
// acceleration between points, not from the fixes); the first one begins lap 1 and is at
// 0 s when the line runs through the first point (or up to 5 cm behind it). Position
// noise and altitude wander change what the sentences report, never the path.
//
// Usage, in-process:
//   gpssim::Circuit circuit;  std::string error;
//   gpssim::loadCircuit(path, circuit, error);
//   gpssim::CGpsSimulator sim(circuit, options);
//   if (!sim.ok()) ... sim.error();
//   for (gpssim::SimFix f; sim.next(f);) feed(sim.sentences(f));
//   sim.crossings() ...

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gpssim/circuit.h"
#include "gpssim/nmea_out.h"

namespace gpssim {

struct SimOptions {
  int rateHz = 1;                         // 1, 5, 10 or 25 (times to the hundredth at 25)
  int ggaEvery = 1;                       // a GGA (and GSA) with every Nth fix only, 1 to 100;
                                          // RMC, with the position, at every fix
  bool gsa = true;                        // false: a receiver that sends no GSA
  int laps = 1;                           // timed laps, 1 to 1000
  double noiseMetres = 0;                 // standard deviation of the position noise, east and north
  std::uint32_t seed = 1;                 // for the noise and the lap spread
  int satellites = 8;                     // in use (GGA, GSA, GSV), 0 to 12; below 3 there is no fix
  std::optional<double> altitude;         // GGA altitude; default the circuit's, else 100 m
  double altitudeWanderMetres = 0;        // the GGA altitude drifts slowly within +-this
  std::int64_t startTenths = 36000 * 10;  // UTC time of day of the first fix, tenths of a second
  CalendarDate date;                      // UTC date of the first fix
  double lapSpreadPercent = 0;            // each lap's speeds scaled by a factor within +-this
  double runOutMetres = 100;              // driven after the last crossing
};

// Checks the options alone; empty when they are usable.
std::string validateOptions(const SimOptions& options);

struct Crossing {
  int number = 0;         // 0 begins lap 1, n ends lap n
  double seconds = 0;     // since the first fix
  double lapSeconds = 0;  // since the previous crossing; 0 for crossing 0
};

struct SimFix {
  std::int64_t index = 0;  // 0 for the first fix
  double seconds = 0;      // since the first fix
  GeoPoint truePosition;   // on the driven path
  GeoPoint position;       // reported: the true position plus the noise
  double speedKmh = 0;
  double courseDegrees = 0;
  std::int64_t hundredthsOfDay = 0;  // UTC time of the fix, below one day
  FixReport report;                  // what the sentences say
};

class CGpsSimulator {
 public:
  CGpsSimulator(const Circuit& circuit, const SimOptions& options);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // All crossings, known before the first fix; laps + 1 of them.
  const std::vector<Crossing>& crossings() const { return crossings_; }
  double durationSeconds() const { return duration_; }
  std::int64_t fixCount() const { return fixCount_; }
  double fixIntervalSeconds() const { return 1.0 / options_.rateHz; }

  // The next fix, in order; false after the last one.
  bool next(SimFix& fix);
  // The fix at any time since the first one (0 to the duration), without noise, for a
  // receiver whose rate changes (--ublox); its index is -1.
  SimFix fixAt(double seconds) const;

  // The sentences of one fix: GGA, GSA, GSV (on every rate-th fix, from the first) and RMC.
  std::string sentences(const SimFix& fix) const;

  // The noise-free state of the car at a time since the first fix (0 to the duration).
  void stateAt(double seconds, GeoPoint& position, double& speedKmh, double& courseDegrees) const;

  const Circuit& circuit() const { return circuit_; }
  const SimOptions& options() const { return options_; }
  double altitude() const;
  // The altitude error of the receiver at a time since the first fix: two slow swells
  // (periods of 240 s and 67 s, phases from the seed), together within +-the wander.
  double altitudeErrorAt(double seconds) const;

 private:
  struct Leg {
    double start = 0;  // seconds since the first fix
    double duration = 0;
    double length = 0;  // metres driven on this leg (the last one may be cut short)
    double v0 = 0;      // m/s at the beginning
    double accel = 0;   // m/s^2
    LocalPoint from;
    double ux = 0, uy = 0;  // unit direction
    double course = 0;      // degrees
  };

  bool plan();
  std::size_t legAt(double seconds) const;

  Circuit circuit_;
  SimOptions options_;
  std::string error_;
  GroundPlane plane_;
  std::vector<Leg> legs_;
  std::vector<Crossing> crossings_;
  double duration_ = 0;
  std::int64_t fixCount_ = 0;
  std::int64_t nextIndex_ = 0;
  std::mt19937 noise_;
  double wanderPhases_[2] = {0, 0};
};

// The whole session as one text. False with `error` set when the circuit or the options
// are unusable.
bool simulateSession(const Circuit& circuit, const SimOptions& options, std::string& nmea,
                     std::vector<Crossing>* crossings, std::string& error);

// Lap time as the timing screen shows it, from seconds rounded to the nearest tenth:
// "58''7", and from 59 s on "0'59''4", "1'05''3".
std::string lapTimeText(double seconds);

// The crossing report: a commented header, then one line per crossing
//   number;hh:mm:ss.sss (UTC);seconds since the first fix;lap time in seconds;lap time text
// with the two lap fields empty for crossing 0. Lines end with LF.
std::string crossingReportHeader(const CGpsSimulator& sim);
std::string crossingReportLine(const CGpsSimulator& sim, const Crossing& crossing);

// A circuit from points given in metres east and north of an origin, for tests.
Circuit circuitFromLocal(GeoPoint origin, const std::vector<LocalPoint>& points, const std::vector<double>& speedsKmh);

}  // namespace gpssim
