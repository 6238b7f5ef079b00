/*
 * Builds the launch as a chain of legs of constant acceleration, then samples it fix by fix. The
 * constructor validates the options, and only when they pass does plan() lay out the legs and
 * addMarks() solve them for its instants. From then on the legs stay as they are: stateAt()
 * evaluates them for a given time, while next() advances the fix index and the noise generator, so
 * a simulator delivers its fixes once, in order. simulateLaunch() runs the whole chain, passing
 * each fix through sentences().
 */
#include "gpssim/launch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/numtext.h"
#include "gpssim/motion.h"

namespace gpssim {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr std::int64_t HundredthsPerDay = 8640000;
constexpr double KmhLevelStep = 10;

std::string clockText(const LaunchOptions& o, double seconds) {
  // Rounding to whole milliseconds before splitting lets the carry run through: 59.9996 s after
  // 10:00:00 prints as 10:01:00.000. The remainder by one day wraps past midnight.
  const long long ms =
      std::llround(static_cast<double>(o.startHundredths) * 10.0 + seconds * 1000.0) % (HundredthsPerDay * 10);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return text;
}

}  // namespace

std::string validateLaunch(const LaunchOptions& o) {
  // Each accepted rate divides 100, so next() can step by a whole number of hundredths.
  if (o.rateHz != 1 && o.rateHz != 5 && o.rateHz != 10 && o.rateHz != 25) return "the rate must be 1, 5, 10 or 25 Hz";
  // The ranges are tested as a negated "inside" condition because comparisons with NaN are false,
  // so NaN is refused too.
  if (!(o.waitSeconds >= 0 && o.waitSeconds <= 3600)) return "the wait must be 0 to 3600 s";
  if (o.profile.empty()) return "the acceleration profile is empty";
  bool accelerates = false;
  for (const AccelPhase& p : o.profile) {
    if (!(p.seconds >= 0 && p.seconds <= 3600)) return "a phase lasts 0 to 3600 s";
    if (!(p.accel >= 0 && p.accel <= 30)) return "accelerations must be 0 to 30 m/s^2";
    accelerates = accelerates || p.accel > 0;
  }
  // plan() ignores the length given for the last phase and runs it to the top speed or the braking
  // point, which a car at rest would never reach without acceleration.
  if (!(o.profile.back().accel > 0)) return "the last phase must accelerate";
  if (!accelerates) return "the profile never accelerates";
  if (!(o.topSpeedKmh >= 10 && o.topSpeedKmh <= 500)) return "the top speed must be 10 to 500 km/h";
  if (!(o.brakeAfterMetres >= 1 && o.brakeAfterMetres <= 100000)) return "braking must start 1 to 100000 m out";
  if (!(o.brakeAccel >= 0.5 && o.brakeAccel <= 30)) return "the braking must be 0.5 to 30 m/s^2";
  if (!(o.standAfterSeconds >= 0 && o.standAfterSeconds <= 3600)) return "the final stand must be 0 to 3600 s";
  if (!std::isfinite(o.headingDegrees)) return "the heading must be a number";
  if (o.satellites < 0 || o.satellites > 12) return "satellites must be 0 to 12";
  if (!(o.altitude >= -1000 && o.altitude <= 10000)) return "altitude must be -1000 to 10000 m";
  if (!(o.noiseMetres >= 0 && o.noiseMetres <= 100)) return "noise must be 0 to 100 m";
  if (!(o.speedNoiseKmh >= 0 && o.speedNoiseKmh <= 50)) return "speed noise must be 0 to 50 km/h";
  if (!(o.gradePercent >= -30 && o.gradePercent <= 30)) return "the grade must be -30 to 30 %";
  if (o.startHundredths < 0 || o.startHundredths >= HundredthsPerDay) return "the start time must lie within one day";
  if (!validDate(o.date)) return "the date must be a real day of 2000 to 2099";
  return {};
}

// Splits at commas, then each item at its first colon: "2:5,0.3:0,4:3" gives three phases. The
// caller's profile is replaced only once the whole text has parsed; ranges are left to
// validateLaunch().
bool parseProfile(const std::string& text, std::vector<AccelPhase>& profile) {
  std::vector<AccelPhase> phases;
  std::size_t from = 0;
  // Equality is included so that an empty text or a trailing comma yields an empty item, which has
  // no colon and is refused.
  while (from <= text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string_view item = std::string_view(text).substr(from, comma - from);
    const std::size_t colon = item.find(':');
    AccelPhase p;
    if (colon == std::string_view::npos || !parseNumber(item.substr(0, colon), p.seconds) ||
        !parseNumber(item.substr(colon + 1), p.accel))
      return false;
    phases.push_back(p);
    from = comma + 1;
  }
  if (phases.empty()) return false;
  profile = phases;
  return true;
}

CLaunchSimulator::CLaunchSimulator(const LaunchOptions& options) : options_(options), noise_(options.seed) {
  error_ = validateLaunch(options_);
  if (error_.empty()) plan();
}

// Standing, then the phases (each cut where the top speed or the braking point comes),
// cruising at the top speed when it comes before the braking point, braking, standing.
void CLaunchSimulator::plan() {
  // The default options give 5 s standing, 13.889 s at 5 m/s^2 up to 69.444 m/s (482.25 m), 10.336
  // s cruising to 1200 m, 8.681 s braking and 2 s standing, 39.905 s in all.
  const double top = options_.topSpeedKmh / 3.6;
  const double brakeAt = options_.brakeAfterMetres;
  double t = 0, s = 0, v = 0;
  // Stores the state at the start of the leg, then advances it to the end, so legs join without
  // gaps. s must change before v, as it needs the speed the leg starts with.
  auto add = [&](double duration, double accel) {
    legs_.push_back({t, duration, s, v, accel});
    s += v * duration + 0.5 * accel * duration * duration;
    v += accel * duration;
    t += duration;
  };
  add(options_.waitSeconds, 0);
  for (std::size_t k = 0; k < options_.profile.size() && s < brakeAt; ++k) {
    const bool last = k + 1 == options_.profile.size();
    const double a = v >= top - 1e-9 ? 0.0 : options_.profile[k].accel;  // cruising once at the top speed
    double d = last ? 1e9 : options_.profile[k].seconds;
    if (a > 0) d = std::min(d, (top - v) / a);
    // A standing car without acceleration is left out: timeToCover() returns 0 for it, which would
    // wipe out a zero-acceleration phase placed before the car moves.
    if (a > 0 || v > 0) d = std::min(d, timeToCover(brakeAt - s, v, a));
    add(d, a);
  }
  if (s < brakeAt) add(timeToCover(brakeAt - s, v, 0), 0);
  v = std::min(v, top);
  add(v / options_.brakeAccel, -options_.brakeAccel);
  // Drops the rounding residue of the braking leg, which would make the car creep during the final
  // stand.
  v = 0;
  // Added even when it lasts 0 s, so that the last two legs are always braking and standing, as
  // addMarks() assumes.
  add(options_.standAfterSeconds, 0);
  duration_ = t;
  // The fix at time 0 counts too: 39.905 s at 10 Hz gives 399 + 1 = 400 fixes. The small addend
  // keeps a product just below a whole number from losing the last one.
  fixCount_ = static_cast<std::int64_t>(std::floor(duration_ * options_.rateHz + 1e-9)) + 1;
  addMarks();
}

void CLaunchSimulator::stateAt(double seconds, double& metres, double& speedKmh) const {
  // Finds the first leg starting after the given time; the one before it is in force. On a shared
  // boundary the later leg wins.
  auto it =
      std::upper_bound(legs_.begin(), legs_.end(), seconds, [](double sec, const Leg& leg) { return sec < leg.start; });
  const Leg& leg = it == legs_.begin() ? legs_.front() : *(it - 1);
  // Times before the first leg or past the last one are held at its ends instead of extrapolating
  // the motion.
  const double tau = std::clamp(seconds - leg.start, 0.0, leg.duration);
  metres = leg.s0 + leg.v0 * tau + 0.5 * leg.accel * tau * tau;
  speedKmh = std::max(0.0, leg.v0 + leg.accel * tau) * 3.6;
}

double CLaunchSimulator::instantOfSpeed(double kmh) const {
  const double target = kmh / 3.6;
  for (const Leg& leg : legs_) {
    // Braking passes the same speeds on the way down, so only accelerating legs are searched.
    if (leg.accel <= 0) continue;
    const double end = leg.v0 + leg.accel * leg.duration;
    if (leg.v0 < target && target <= end + 1e-12) return leg.start + (target - leg.v0) / leg.accel;
  }
  return -1;
}

double CLaunchSimulator::instantOfDistance(double metres) const {
  for (const Leg& leg : legs_) {
    const double end = leg.s0 + leg.v0 * leg.duration + 0.5 * leg.accel * leg.duration * leg.duration;
    // At 5 m/s^2 from rest, 400 m takes 2 * 400 / 63.246 = 12.649 s from the start of the leg.
    if (leg.s0 < metres && metres <= end + 1e-9) return leg.start + timeToCover(metres - leg.s0, leg.v0, leg.accel);
  }
  return -1;
}

void CLaunchSimulator::addMarks() {
  auto mark = [&](const std::string& label, double seconds) {
    // Levels and distances the motion never reaches come back as -1 and get no mark.
    if (seconds < 0) return;
    LaunchMark m;
    m.label = label;
    m.seconds = seconds;
    stateAt(seconds, m.metres, m.speedKmh);
    double metres;
    // The speed only falls while braking, after every mark but the stop.
    stateAt(std::min(seconds, legs_[legs_.size() - 2].start), metres, m.maxSpeedKmh);
    m.maxSpeedKmh = std::max(m.maxSpeedKmh, m.speedKmh);
    marks_.push_back(m);
  };
  mark("launch", options_.waitSeconds);
  mark("moving", instantOfSpeed(MovingKmh));
  mark("rollout", instantOfDistance(RolloutMetres));
  for (double level = KmhLevelStep; level <= options_.topSpeedKmh + 1e-9; level += KmhLevelStep) {
    mark(kartivo::formatFixed(level, 0) + " km/h", instantOfSpeed(level));
  }
  mark("400 m", instantOfDistance(400));
  mark("1000 m", instantOfDistance(1000));
  mark("braking", legs_[legs_.size() - 2].start);
  mark("stop", legs_.back().start);
  // Speeds and distances interleave: by default 400 m is passed at about 227.7 km/h, between the
  // 220 and 230 km/h marks. Marks with equal times keep the order above.
  std::stable_sort(marks_.begin(), marks_.end(),
                   [](const LaunchMark& a, const LaunchMark& b) { return a.seconds < b.seconds; });
}

// The pointer leads into marks_, so it must not outlive the simulator; it is null for a mark that
// was not reached.
const LaunchMark* CLaunchSimulator::mark(const std::string& label) const {
  for (const LaunchMark& m : marks_)
    if (m.label == label) return &m;
  return nullptr;
}

bool CLaunchSimulator::next(LaunchFix& fix) {
  if (!ok() || nextIndex_ >= fixCount_) return false;
  fix = LaunchFix{};
  fix.index = nextIndex_++;
  const std::int64_t step = 100 / options_.rateHz;
  // Derived from the index rather than summed up, so no rounding error builds up over a long run.
  fix.seconds = static_cast<double>(fix.index * step) / 100.0;
  stateAt(fix.seconds, fix.metres, fix.speedKmh);
  const double heading = options_.headingDegrees * Pi / 180.0;
  // The heading runs clockwise from north, hence sine for east and cosine for north.
  LocalPoint p{fix.metres * std::sin(heading), fix.metres * std::cos(heading)};
  // Position noise draws from the generator before speed noise, so switching it on also changes
  // the speed errors for the same seed.
  if (options_.noiseMetres > 0) {
    double east, north;
    normalPair(noise_, east, north);
    p.east += east * options_.noiseMetres;
    p.north += north * options_.noiseMetres;
  }
  fix.position = GroundPlane(options_.origin).toGeo(p);
  // Not wrapped yet, because the whole days in it move the date: at 10 Hz, a start at 8639990 puts
  // the second fix at 0 hundredths of the next day.
  const std::int64_t hundredths = options_.startHundredths + fix.index * step;
  fix.hundredthsOfDay = hundredths % HundredthsPerDay;
  FixReport& r = fix.report;
  r.tenthsOfDay = fix.hundredthsOfDay / 10;
  r.date = addDays(options_.date, hundredths / HundredthsPerDay);
  r.latitude = fix.position.latitude;
  r.longitude = fix.position.longitude;
  r.altitude = options_.altitude + fix.metres * options_.gradePercent / 100.0;
  r.speedKmh = fix.speedKmh;
  if (options_.speedNoiseKmh > 0) {
    double a, b;
    normalPair(noise_, a, b);
    // The magnitude keeps the reported speed from going negative; fix.speedKmh stays the true one.
    r.speedKmh = std::fabs(fix.speedKmh + a * options_.speedNoiseKmh);
  }
  // fmod keeps the sign of the heading, so -30 needs the added turn to become 330.
  double course = std::fmod(options_.headingDegrees, 360.0);
  if (course < 0) course += 360.0;
  r.courseDegrees = course;
  r.satellites = options_.satellites;
  return true;
}

std::string CLaunchSimulator::sentences(const LaunchFix& fix) const {
  const std::string time = nmeaTimeHundredths(fix.hundredthsOfDay);
  std::string out = ggaSentence(fix.report, time);
  out += gsaSentence(fix.report);
  if (fix.index % options_.rateHz == 0) out += gsvSentences(fix.report);
  out += rmcSentence(fix.report, time);
  return out;
}

std::string nmeaTimeHundredths(std::int64_t h) {
  char text[16];
  // 3601234 hundredths is 10 h, 0 min and 12.34 s, written "100012.34".
  std::snprintf(text, sizeof text, "%02d%02d%02d.%02d", static_cast<int>(h / 360000), static_cast<int>(h / 6000 % 60),
                static_cast<int>(h / 100 % 60), static_cast<int>(h % 100));
  return text;
}

std::string launchReport(const CLaunchSimulator& sim) {
  const LaunchOptions& o = sim.options();
  char head[200];
  std::snprintf(head, sizeof head, "# launch at %d Hz from %s UTC on %04d-%02d-%02d, %zu phase%s, top %s km/h\n",
                o.rateHz, clockText(o, 0).c_str(), o.date.year, o.date.month, o.date.day, o.profile.size(),
                o.profile.size() == 1 ? "" : "s", kartivo::formatFixed(o.topSpeedKmh, 0).c_str());
  std::string text = head;
  text += "# mark;time of day (UTC);seconds since the first fix;metres;km/h;max km/h\n";
  for (const LaunchMark& m : sim.marks()) {
    text += m.label + ";" + clockText(o, m.seconds) + ";" + kartivo::formatFixed(m.seconds, 4) + ";" +
            kartivo::formatFixed(m.metres, 3) + ";" + kartivo::formatFixed(m.speedKmh, 3) + ";" +
            kartivo::formatFixed(m.maxSpeedKmh, 3) + "\n";
  }
  return text;
}

bool simulateLaunch(const LaunchOptions& options, std::string& nmea, std::string& error) {
  CLaunchSimulator sim(options);
  if (!sim.ok()) {
    error = sim.error();
    return false;
  }
  // Cleared only after the options pass, so a refused launch leaves the caller's text as it was.
  nmea.clear();
  for (LaunchFix f; sim.next(f);) nmea += sim.sentences(f);
  return true;
}

}  // namespace gpssim
