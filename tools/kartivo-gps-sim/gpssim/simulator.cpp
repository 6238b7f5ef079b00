/*
 * Plans the whole drive once, then answers questions about it. The constructor checks the options
 * and has plan lay the laps out as legs of even acceleration, find the crossing times and set the
 * session's length. After that legs_ and crossings_ no longer change: next and fixAt ask stateAt
 * for the car at one instant and build a report from it, sentences writes that report as NMEA, and
 * the report functions print the crossings. Callers must see ok() true before asking for a state,
 * since a failed plan leaves no legs to look up.
 */
#include "gpssim/simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/numtext.h"
#include "gpssim/launch.h"
#include "gpssim/motion.h"

namespace gpssim {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double DefaultAltitude = 100.0;
constexpr double WanderPeriods[2] = {240.0, 67.0};  // seconds
// The weights add up to 1, which keeps the sum of the two sines within -1 to 1.
constexpr double WanderWeights[2] = {0.65, 0.35};
constexpr std::int64_t TenthsPerDay = 864000;
// Where along a segment a crossing lies, as a share of the segment: a crossing within
// this of a segment's end belongs to the next segment, so a line through a point is met once.
constexpr double Snap = 1e-9;

struct Intersection {
  bool found = false;
  double u = 0;  // along the segment, 0 to 1
};

// A start line this close behind the first point (metres) counts as crossed at 0 s: a line
// written to a file through the first point cannot pass exactly through it.
constexpr double StartTolerance = 0.05;

// Solves p + u * (q - p) = a + w * (b - a) by cross products, where u is the share along the
// driven segment and w the share along the start line. `before` says how far behind p, as a share
// of the segment, a crossing still counts as being at p.
Intersection intersect(LocalPoint p, LocalPoint q, LocalPoint a, LocalPoint b, double before = Snap) {
  const double dx = q.east - p.east, dy = q.north - p.north;
  const double ex = b.east - a.east, ey = b.north - a.north;
  const double rx = a.east - p.east, ry = a.north - p.north;
  const double den = dx * ey - dy * ex;
  // den is the product of both lengths and the sine of the angle between them, so this limit is on
  // the angle whatever the lengths. Parallel lines end here, before the divisions.
  if (std::fabs(den) <= 1e-12 * std::hypot(dx, dy) * std::hypot(ex, ey)) return {};
  double u = (rx * ey - ry * ex) / den;
  const double w = (rx * dy - ry * dx) / den;
  if (w < -Snap || w > 1.0 + Snap) return {};
  if (u < 0.0 && u >= -before) u = 0.0;
  // A crossing this close to q is left to the next segment, which finds it at its own start with u
  // near 0.
  if (u < 0.0 || u > 1.0 - Snap) return {};
  return {true, u};
}

}  // namespace

std::string validateOptions(const SimOptions& o) {
  // Each of these rates divides 100, which lets next() step the clock in whole hundredths of a
  // second.
  if (o.rateHz != 1 && o.rateHz != 5 && o.rateHz != 10 && o.rateHz != 25) return "the rate must be 1, 5, 10 or 25 Hz";
  if (o.ggaEvery < 1 || o.ggaEvery > 100) return "GGA must come with every 1st to 100th fix";
  if (o.laps < 1 || o.laps > 1000) return "laps must be 1 to 1000";
  // The range is tested in its negated form so that NaN, which fails every comparison, is refused
  // too.
  if (!(o.noiseMetres >= 0.0 && o.noiseMetres <= 100.0)) return "noise must be 0 to 100 m";
  if (o.satellites < 0 || o.satellites > 12) return "satellites must be 0 to 12";
  if (o.altitude && !(*o.altitude >= -1000.0 && *o.altitude <= 10000.0)) return "altitude must be -1000 to 10000 m";
  if (o.startTenths < 0 || o.startTenths >= TenthsPerDay) return "the start time must lie within one day";
  if (!validDate(o.date)) return "the date must be a real day of 2000 to 2099";
  if (!(o.lapSpreadPercent >= 0.0 && o.lapSpreadPercent <= 50.0)) return "the lap spread must be 0 to 50 %";
  if (!(o.runOutMetres >= 0.0 && o.runOutMetres <= 100000.0)) return "the run-out must be 0 to 100000 m";
  if (!(o.altitudeWanderMetres >= 0.0 && o.altitudeWanderMetres <= 100.0))
    return "the altitude wander must be 0 to 100 m";
  return {};
}

// An empty circuit gets a default plane origin here because points[0] would not exist; the check
// on the number of points then rejects it. plan() reports failure through error_, so its return
// value is not needed.
CGpsSimulator::CGpsSimulator(const Circuit& circuit, const SimOptions& options)
    : circuit_(circuit),
      options_(options),
      plane_(circuit.points.empty() ? GeoPoint{} : circuit.points[0].position),
      noise_(options.seed) {
  // Its own engine, so that the wander leaves the position noise as it is.
  std::mt19937 wander(options.seed ^ 0x2545f491u);
  // The engine's 32-bit value divided by 2^32 lies in 0 to just below 1, which gives a phase of
  // less than one full turn.
  for (double& phase : wanderPhases_) phase = 2.0 * Pi * (static_cast<double>(wander()) / 4294967296.0);
  error_ = validateOptions(options_);
  if (error_.empty() && circuit_.points.size() < 3) error_ = "a circuit needs at least 3 points";
  if (error_.empty()) plan();
}

double CGpsSimulator::altitude() const {
  if (options_.altitude) return *options_.altitude;
  if (circuit_.altitude) return *circuit_.altitude;
  return DefaultAltitude;
}

double CGpsSimulator::altitudeErrorAt(double seconds) const {
  double swell = 0;
  for (int k = 0; k < 2; ++k)
    swell += WanderWeights[k] * std::sin(2.0 * Pi * seconds / WanderPeriods[k] + wanderPhases_[k]);
  return options_.altitudeWanderMetres * swell;
}

// Fills legs_, crossings_, duration_ and fixCount_ by driving the circuit leg by leg until the
// run-out is used up. It needs valid options and at least 3 points, and it sets error_ before any
// leg is stored if the circuit cannot be driven.
bool CGpsSimulator::plan() {
  const std::size_t n = circuit_.points.size();
  std::vector<LocalPoint> local(n);
  std::vector<double> speed(n);  // m/s
  for (std::size_t i = 0; i < n; ++i) {
    local[i] = plane_.toLocal(circuit_.points[i].position);
    speed[i] = circuit_.points[i].speedKmh / 3.6;
    if (!(speed[i] > 0)) {
      error_ = "point " + std::to_string(i + 1) + " has no speed";
      return false;
    }
  }
  GeoPoint geoA, geoB;
  startLine(circuit_, geoA, geoB);
  const LocalPoint a = plane_.toLocal(geoA), b = plane_.toLocal(geoB);

  int perLap = 0;
  // The modulo closes the circuit, so the segment from the last point back to the first is tested
  // as well.
  for (std::size_t i = 0; i < n; ++i) perLap += intersect(local[i], local[(i + 1) % n], a, b).found ? 1 : 0;
  if (perLap == 0) {
    error_ = "the start line does not cross the circuit";
    return false;
  }
  if (perLap > 1) {
    error_ = "the circuit meets its start line " + std::to_string(perLap) + " times a lap";
    return false;
  }

  std::mt19937 spread(options_.seed ^ 0x5bd1e995u);
  std::vector<double> factors;
  // Factors are drawn in lap order and kept, so a lap has the same factor however often it is
  // asked for. With a spread of 10 % they run from 0.9 (u = 0) to 1.1 (u = 1).
  auto factor = [&](std::size_t lap) {
    while (factors.size() <= lap) {
      const double u = static_cast<double>(spread()) / 4294967295.0;
      factors.push_back(1.0 + options_.lapSpreadPercent / 100.0 * (2.0 * u - 1.0));
    }
    return factors[lap];
  };

  // One crossing more than laps, because the first crossing starts lap 1 and ends none.
  const int needed = options_.laps + 1;
  double t = 0;
  double runOutLeft = -1;  // metres still to drive once every crossing is found
  // The loop has no limit of its own. It ends because each lap brings one crossing, as checked
  // above, and the run-out after the last needed one is finite.
  for (std::size_t lap = 0;; ++lap) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      Leg leg;
      leg.start = t;
      leg.from = local[i];
      const double dx = local[j].east - local[i].east, dy = local[j].north - local[i].north;
      const double length = std::hypot(dx, dy);
      leg.ux = dx / length;
      leg.uy = dy / length;
      // East comes first in atan2 so that the angle runs clockwise from north; due west gives -90,
      // which becomes 270 below.
      leg.course = std::atan2(dx, dy) * 180.0 / Pi;
      if (leg.course < 0) leg.course += 360.0;
      leg.v0 = factor(lap) * speed[i];
      // The leg back to the first point ends at the next lap's speed, so the speed does not jump
      // where two laps with different factors meet.
      const double v1 = factor(j == 0 ? lap + 1 : lap) * speed[j];
      // From v1^2 = v0^2 + 2 * a * length: going from 10 to 20 m/s over 100 m takes (400 - 100) /
      // 200 = 1.5 m/s^2.
      leg.accel = (v1 * v1 - leg.v0 * leg.v0) / (2.0 * length);
      leg.length = length;

      double cut = -1;  // metres into the leg where the drive ends
      if (runOutLeft >= 0) {
        if (runOutLeft <= length)
          cut = runOutLeft;
        else
          runOutLeft -= length;
      } else {
        // The wider tolerance holds on the very first leg alone. On a 10 m leg it is 0.05 / 10 =
        // 0.005 of the length; on later laps such a line is met near the end of the leg before the
        // first point.
        const double before = legs_.empty() ? std::max(Snap, StartTolerance / length) : Snap;
        const Intersection x = intersect(local[i], local[j], a, b, before);
        if (x.found) {
          Crossing c;
          c.number = static_cast<int>(crossings_.size());
          c.seconds = t + timeToCover(x.u * length, leg.v0, leg.accel);
          c.lapSeconds = crossings_.empty() ? 0.0 : c.seconds - crossings_.back().seconds;
          crossings_.push_back(c);
          if (static_cast<int>(crossings_.size()) == needed) {
            // Example: on an 80 m leg crossed at 30 m, 50 m remain. A run-out of 20 m ends the
            // drive at 50 m, while one of 100 m leaves 50 m for the legs that follow.
            const double after = length - x.u * length;
            if (options_.runOutMetres <= after)
              cut = x.u * length + options_.runOutMetres;
            else
              runOutLeft = options_.runOutMetres - after;
          }
        }
      }
      // Only the length is cut. The acceleration was worked out for the full leg, so the car moves
      // up to the cut just as it would without it.
      if (cut >= 0) leg.length = cut;
      leg.duration = timeToCover(leg.length, leg.v0, leg.accel);
      legs_.push_back(leg);
      t += leg.duration;
      if (cut >= 0) {
        // Fixes fall at 0, 1/rate, 2/rate and so on, so 10.05 s at 10 Hz hold 100 intervals and
        // 101 fixes.
        duration_ = t;
        // A fix due within a microsecond of the end is still given: the plane's round trip
        // from metres to degrees and back costs nanometres.
        fixCount_ = static_cast<std::int64_t>(std::floor((duration_ + 1e-6) * options_.rateHz)) + 1;
        return true;
      }
    }
  }
}

// Leg starts ascend, so the leg in progress is the one before the first that starts later. A time
// exactly at a boundary belongs to the leg that begins there.
std::size_t CGpsSimulator::legAt(double seconds) const {
  auto it =
      std::upper_bound(legs_.begin(), legs_.end(), seconds, [](double s, const Leg& leg) { return s < leg.start; });
  return it == legs_.begin() ? 0 : static_cast<std::size_t>(it - legs_.begin()) - 1;
}

void CGpsSimulator::stateAt(double seconds, GeoPoint& position, double& speedKmh, double& courseDegrees) const {
  const Leg& leg = legs_[legAt(seconds)];
  // Both clamps keep the car on its leg: rounding cannot carry it past the end, and a time beyond
  // the session yields the last point driven.
  const double tau = std::clamp(seconds - leg.start, 0.0, leg.duration);
  const double s = std::clamp(leg.v0 * tau + 0.5 * leg.accel * tau * tau, 0.0, leg.length);
  position = plane_.toGeo({leg.from.east + leg.ux * s, leg.from.north + leg.uy * s});
  speedKmh = std::max(0.0, leg.v0 + leg.accel * tau) * 3.6;
  courseDegrees = leg.course;
}

// Advances nextIndex_ and, with noise on, the noise_ engine, so the noise of a fix depends on how
// many were taken before it. Two runs with the same seed and options match fix for fix.
bool CGpsSimulator::next(SimFix& fix) {
  if (!ok() || nextIndex_ >= fixCount_) return false;
  fix = SimFix{};
  fix.index = nextIndex_++;
  // Computed from the index instead of summed up, so rounding errors do not build up over a long
  // session.
  fix.seconds = static_cast<double>(fix.index) / options_.rateHz;
  stateAt(fix.seconds, fix.truePosition, fix.speedKmh, fix.courseDegrees);
  fix.position = fix.truePosition;
  if (options_.noiseMetres > 0) {
    double east, north;
    normalPair(noise_, east, north);
    LocalPoint p = plane_.toLocal(fix.truePosition);
    p.east += east * options_.noiseMetres;
    p.north += north * options_.noiseMetres;
    fix.position = plane_.toGeo(p);
  }
  // Whole hundredths keep the clock exact: 1 at 10 Hz adds 10, 1 at 25 Hz adds 4. Starting at
  // tenth 863999 at 10 Hz, fix 1 reaches 8640000, which is 0 on the next day.
  const std::int64_t hundredths = options_.startTenths * 10 + fix.index * (100 / options_.rateHz);
  fix.hundredthsOfDay = hundredths % (TenthsPerDay * 10);
  fix.report.tenthsOfDay = fix.hundredthsOfDay / 10;
  fix.report.date = addDays(options_.date, hundredths / (TenthsPerDay * 10));
  fix.report.latitude = fix.position.latitude;
  fix.report.longitude = fix.position.longitude;
  fix.report.altitude = altitude() + altitudeErrorAt(fix.seconds);
  fix.report.speedKmh = fix.speedKmh;
  fix.report.courseDegrees = fix.courseDegrees;
  fix.report.satellites = options_.satellites;
  return true;
}

// Leaves nextIndex_ and noise_ alone, so calls may be mixed with next() without changing the fixes
// that it gives.
SimFix CGpsSimulator::fixAt(double seconds) const {
  SimFix fix;
  fix.index = -1;
  fix.seconds = seconds;
  stateAt(seconds, fix.truePosition, fix.speedKmh, fix.courseDegrees);
  fix.position = fix.truePosition;
  // Here the time need not fall on a hundredth, so it is rounded to the nearest one.
  const std::int64_t hundredths = options_.startTenths * 10 + static_cast<std::int64_t>(std::llround(seconds * 100));
  fix.hundredthsOfDay = hundredths % (TenthsPerDay * 10);
  fix.report.tenthsOfDay = fix.hundredthsOfDay / 10;
  fix.report.date = addDays(options_.date, hundredths / (TenthsPerDay * 10));
  fix.report.latitude = fix.position.latitude;
  fix.report.longitude = fix.position.longitude;
  fix.report.altitude = altitude() + altitudeErrorAt(seconds);
  fix.report.speedKmh = fix.speedKmh;
  fix.report.courseDegrees = fix.courseDegrees;
  fix.report.satellites = options_.satellites;
  return fix;
}

std::string CGpsSimulator::sentences(const SimFix& fix) const {
  // Tenths as receivers of 10 Hz and less write them; hundredths at 25 Hz.
  const std::string time =
      options_.rateHz == 25 ? nmeaTimeHundredths(fix.hundredthsOfDay) : nmeaTime(fix.report.tenthsOfDay);
  std::string out;
  // GSA depends on GGA: with ggaEvery at 5, both come with fixes 0, 5, 10 and so on.
  if (fix.index % options_.ggaEvery == 0) {
    out += ggaSentence(fix.report, time);
    if (options_.gsa) out += gsaSentence(fix.report);
  }
  // Counts whole seconds from the first fix, not UTC seconds, so a start at .3 s puts GSV at .3 s
  // too.
  if (fix.index % options_.rateHz == 0) out += gsvSentences(fix.report);
  out += rmcSentence(fix.report, time);
  return out;
}

// On failure `nmea` and `crossings` keep what they held; `crossings` may be null if the caller
// does not want them.
bool simulateSession(const Circuit& circuit, const SimOptions& options, std::string& nmea,
                     std::vector<Crossing>* crossings, std::string& error) {
  CGpsSimulator sim(circuit, options);
  if (!sim.ok()) {
    error = sim.error();
    return false;
  }
  nmea.clear();
  for (SimFix f; sim.next(f);) nmea += sim.sentences(f);
  if (crossings) *crossings = sim.crossings();
  return true;
}

std::string lapTimeText(double seconds) {
  // Rounding comes before the split so that a carry reaches the seconds: 58.96 becomes 590 tenths
  // and is shown as 0'59''0.
  const long p = std::lround(seconds * 10.0);
  char text[48];
  if (p / 10 < 59)
    std::snprintf(text, sizeof text, "%ld''%ld", p / 10, p % 10);
  else
    std::snprintf(text, sizeof text, "%ld'%02ld''%ld", p / 10 / 60, p / 10 % 60, p % 10);
  return text;
}

std::string crossingReportHeader(const CGpsSimulator& sim) {
  const SimOptions& o = sim.options();
  char text[256];
  std::snprintf(text, sizeof text, "# %s: %d lap%s at %d Hz from %02d:%02d:%02d.%d UTC on %04d-%02d-%02d\n",
                sim.circuit().name.empty() ? "circuit" : sim.circuit().name.c_str(), o.laps, o.laps == 1 ? "" : "s",
                o.rateHz, static_cast<int>(o.startTenths / 36000), static_cast<int>(o.startTenths / 600 % 60),
                static_cast<int>(o.startTenths / 10 % 60), static_cast<int>(o.startTenths % 10), o.date.year,
                o.date.month, o.date.day);
  return std::string(text) + "# crossing;time of day (UTC);seconds since the first fix;lap time (s);lap time\n";
}

std::string crossingReportLine(const CGpsSimulator& sim, const Crossing& c) {
  // Rounded before the modulo, so a crossing less than half a millisecond before midnight prints
  // as 00:00:00.000 and not as hour 24.
  const long long ms =
      std::llround(static_cast<double>(sim.options().startTenths) * 100.0 + c.seconds * 1000.0) % 86400000LL;
  char text[64];
  std::snprintf(text, sizeof text, "%d;%02lld:%02lld:%02lld.%03lld;", c.number, ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  std::string line = text + kartivo::formatFixed(c.seconds, 3) + ";";
  if (c.number > 0)
    line += kartivo::formatFixed(c.lapSeconds, 3) + ";" + lapTimeText(c.lapSeconds);
  else
    line += ";";
  return line + "\n";
}

Circuit circuitFromLocal(GeoPoint origin, const std::vector<LocalPoint>& points, const std::vector<double>& speedsKmh) {
  const GroundPlane plane(origin);
  Circuit c;
  // Points beyond the end of the speed list take its last speed, so one value can serve them all.
  // The list must not be empty if there are points.
  for (std::size_t i = 0; i < points.size(); ++i)
    c.points.push_back({plane.toGeo(points[i]), i < speedsKmh.size() ? speedsKmh[i] : speedsKmh.back()});
  return c;
}

}  // namespace gpssim
