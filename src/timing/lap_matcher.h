#pragma once
// Places on a lap: where a fix lies on a reference lap, and what the reference's time
// there says about the lap being driven (the live delta, the predicted lap). The timing
// screen, kartivo-laps and the viewer's time-difference trace all match through here.
//
// Matching is by position, not by distance travelled: each fix is projected on the nearest
// segment of the reference path inside a window that only moves forward, so a path that
// passes near itself (a hairpin, a crossover) does not make the place jump to the other
// leg, and a line that is shorter or longer than the reference's does not drift.
//
// Everything here works in one plane, in metres (the lap timer's local east-north plane:
// CLapTimer::pathPoints()); times are seconds since the lap's start crossing. No files, no
// clock, no lap rules: the caller says which lap is the reference and when a lap starts, and
// gives each fix's elapsed time. Nothing is smoothed: the delta moves with the fixes' noise
// along the path (0.3 m at 13 m/s is 0.02 s).

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "geometry/geometry.h"

namespace kartivo {

// A lap's path with the time at each point: the first point is the start crossing (0 s,
// interpolated between the fixes either side of the line), then the lap's fixes, then the
// finish crossing at the lap time. Fraction 0 is the start line, 1 the finish line.
class ReferenceLap {
 public:
  ReferenceLap() = default;
  // The points and their times, as many of each. Times must not go back; a point that
  // repeats the previous position is kept (its segment has no length and never matches).
  ReferenceLap(std::vector<PlanarPoint> points, std::vector<double> seconds);

  // Adds the next point (the lap built while it is driven). Same rules as above.
  void append(PlanarPoint point, double seconds);
  void clear();

  // At least two points, a path longer than 0 and a lap time above 0, every value finite
  // and no time going back: a lap that can be matched against.
  bool usable() const;

  std::size_t size() const { return points_.size(); }
  const std::vector<PlanarPoint>& points() const { return points_; }
  const std::vector<double>& seconds() const { return seconds_; }
  // Metres along the path from the first point to each point.
  const std::vector<double>& metres() const { return metres_; }
  // Time and length of the whole lap (0 when empty).
  double lapSeconds() const { return seconds_.empty() ? 0 : seconds_.back() - seconds_.front(); }
  double length() const { return metres_.empty() ? 0 : metres_.back(); }

 private:
  std::vector<PlanarPoint> points_;
  std::vector<double> seconds_;
  std::vector<double> metres_;
};

// Where a fix lies on the reference lap.
struct LapPlace {
  bool found = false;       // false: no usable reference or a fix not finite (all else 0)
  std::size_t segment = 0;  // from point `segment` to point `segment + 1`
  double along = 0;         // 0 at the segment's first point, 1 at its second
  double seconds = 0;       // the reference's time there, since its start crossing
  double metres = 0;        // distance along the reference path from the start line
  double fraction = 0;      // metres / the reference's length: 0 to 1
  double offset = 0;        // metres from the fix to that place
  bool operator==(const LapPlace&) const = default;
};

// How far the search looks. The window runs from `behindMetres` behind the furthest place
// matched so far to `aheadMetres` ahead of it, or `stepFactor` times the distance from the
// previous fix when that is more (a low rate, a fix missing). When the window's nearest
// place is its far end, the search follows the path on while it comes nearer the fix. When
// the nearest place found is still more than `lostMetres` from the fix, the search goes on
// forward (never back) to the first part of the path that comes within `lostMetres` of it
// and takes the nearest place there; when none does, the nearest place found stands.
//
// A place more than `aheadMetres` beyond the furthest one is a leap: it is returned, but it
// becomes the furthest place only when the next fix, searched from it, lies at least as near
// the path as searched from the furthest place. So one wild fix does not carry the place away,
// and at a low rate (a fix every 30 m) the furthest place follows one fix behind.
struct MatchWindow {
  double behindMetres = 5;
  double aheadMetres = 15;
  double stepFactor = 3;
  double lostMetres = 15;
};

// Matches the fixes of one lap, in order, against a reference lap.
class LapMatcher {
 public:
  LapMatcher() = default;
  explicit LapMatcher(ReferenceLap reference, MatchWindow window = {});

  // A new reference (kept by the matcher), matching from its start line again.
  void reset(ReferenceLap reference);
  // Matching from the start line again, same reference: a new lap begins.
  void restart();

  // Where `fix` lies on the reference, searching forward from the previous match. The
  // first fix after reset or restart is searched from the start line; a fix beyond the
  // finish line lies at the finish (fraction 1). Not found when the reference is not usable
  // or the fix is not finite (the matcher is then unchanged).
  LapPlace match(PlanarPoint fix);

  const ReferenceLap& reference() const { return reference_; }
  const MatchWindow& window() const { return window_; }

 private:
  struct Nearest {
    std::size_t segment = 0;
    double along = 0;
    double distanceSquared = -1;  // below 0: none yet
  };
  Nearest search(PlanarPoint fix, double base, std::size_t baseSegment, double ahead) const;
  LapPlace placeOf(const Nearest& n) const;
  std::size_t segmentAt(double metres, std::size_t from) const;

  ReferenceLap reference_;
  MatchWindow window_;
  bool usable_ = false;
  bool started_ = false;  // a fix matched since restart
  double furthest_ = 0;   // metres: the furthest place matched since restart
  std::size_t furthestSegment_ = 0;
  bool leap_ = false;  // the previous fix leapt ahead, to:
  double leapMetres_ = 0;
  std::size_t leapSegment_ = 0;
  PlanarPoint previous_;  // the previous fix
};

// Every point of `lap`, in order, matched against `reference` (one pass, as the fixes
// would come): the viewer's trace and its place-aligned cursor.
std::vector<LapPlace> matchLap(const ReferenceLap& reference, std::span<const PlanarPoint> lap,
                               MatchWindow window = {});

// The running lap against the reference at one fix.
struct LiveDelta {
  double deltaSeconds = 0;      // elapsed - the reference's time at the place: above 0 is slower
  double predictedSeconds = 0;  // elapsed + the reference's time from the place to its finish
};

// From the running lap's elapsed seconds at the fix and the fix's place on `reference`.
// Nothing to show when the place was not found (both 0).
LiveDelta liveDelta(double elapsedSeconds, const LapPlace& place, const ReferenceLap& reference);

// A delta as the screen shows it: tenths (rounded half away from zero), the sign always
// shown, then the lap time text of formatLapTime for the magnitude: "+0''4", "-0''2",
// "-1''3", "+1'02''5". A delta that rounds to 0 reads "+0''0"; one not finite reads "-".
std::string formatDelta(double seconds);

// A predicted lap as the screen shows it: formatLapTime of the seconds rounded to tenths
// ("51''3", "1'05''3"); "-" when not above 0 or not finite.
std::string formatPredictedLap(double seconds);

}  // namespace kartivo
