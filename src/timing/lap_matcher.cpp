#include "timing/lap_matcher.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "timing/lap_time.h"

namespace kartivo {

namespace {

double distanceBetween(PlanarPoint a, PlanarPoint b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

bool finite(PlanarPoint p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

}  // namespace

// --- ReferenceLap

ReferenceLap::ReferenceLap(std::vector<PlanarPoint> points, std::vector<double> seconds) {
  if (points.size() != seconds.size()) return;  // not usable: empty
  points_ = std::move(points);
  seconds_ = std::move(seconds);
  metres_.reserve(points_.size());
  double run = 0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (i > 0) run += distanceBetween(points_[i - 1], points_[i]);
    metres_.push_back(run);
  }
}

void ReferenceLap::append(PlanarPoint point, double seconds) {
  metres_.push_back(points_.empty() ? 0 : metres_.back() + distanceBetween(points_.back(), point));
  points_.push_back(point);
  seconds_.push_back(seconds);
}

void ReferenceLap::clear() {
  points_.clear();
  seconds_.clear();
  metres_.clear();
}

bool ReferenceLap::usable() const {
  if (points_.size() < 2) return false;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (!finite(points_[i]) || !std::isfinite(seconds_[i])) return false;
    if (i > 0 && seconds_[i] < seconds_[i - 1]) return false;
  }
  return std::isfinite(length()) && length() > 0 && lapSeconds() > 0;
}

// --- LapMatcher

LapMatcher::LapMatcher(ReferenceLap reference, MatchWindow window) : window_(window) { reset(std::move(reference)); }

void LapMatcher::reset(ReferenceLap reference) {
  reference_ = std::move(reference);
  usable_ = reference_.usable();
  restart();
}

void LapMatcher::restart() {
  started_ = false;
  furthest_ = 0;
  furthestSegment_ = 0;
  leap_ = false;
  leapMetres_ = 0;
  leapSegment_ = 0;
  previous_ = {};
}

// The segment whose span holds `metres` (the first such), walking from `from`.
std::size_t LapMatcher::segmentAt(double metres, std::size_t from) const {
  const std::vector<double>& m = reference_.metres();
  const std::size_t last = m.size() - 2;  // the last segment
  std::size_t i = std::min(from, last);
  while (i > 0 && m[i] > metres) --i;
  while (i < last && m[i + 1] <= metres) ++i;
  return i;
}

namespace {

// The nearest point to `fix` of segment a -> b, its parameter held within [lo, hi].
void nearestOnSegment(PlanarPoint a, PlanarPoint b, PlanarPoint fix, double lo, double hi, double& along,
                      double& distanceSquared) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = ((fix.X - a.X) * dx + (fix.Y - a.Y) * dy) / lengthSquared;
  t = std::clamp(t, lo, hi);
  const double ex = a.X + t * dx - fix.X, ey = a.Y + t * dy - fix.Y;
  along = t;
  distanceSquared = ex * ex + ey * ey;
}

}  // namespace

LapPlace LapMatcher::placeOf(const Nearest& n) const {
  const std::vector<double>& m = reference_.metres();
  const std::vector<double>& t = reference_.seconds();
  const std::size_t i = n.segment;
  LapPlace place;
  place.found = true;
  place.segment = i;
  place.along = n.along;
  place.seconds = t[i] + n.along * (t[i + 1] - t[i]) - t.front();
  place.metres = m[i] + n.along * (m[i + 1] - m[i]);
  place.fraction = std::clamp(place.metres / reference_.length(), 0.0, 1.0);
  place.offset = std::sqrt(n.distanceSquared);
  return place;
}

// The nearest place to `fix` searched from `base` metres (on segment `baseSegment`): the
// window, then on along the path when the nearest is the window's far end, then ahead when
// the fix is far from all of it.
LapMatcher::Nearest LapMatcher::search(PlanarPoint fix, double base, std::size_t baseSegment, double ahead) const {
  const std::vector<PlanarPoint>& p = reference_.points();
  const std::vector<double>& m = reference_.metres();
  const std::size_t segments = p.size() - 1;
  const double low = std::max(0.0, base - window_.behindMetres);
  const double high = base + ahead;

  // The nearest place of segment i within [from, to] metres; none for a segment of no length
  // or wholly outside.
  const auto nearest = [&](std::size_t i, double from, double to) {
    Nearest n;
    const double length = m[i + 1] - m[i];
    if (!(length > 0) || m[i + 1] < from || m[i] > to) return n;
    nearestOnSegment(p[i], p[i + 1], fix, std::max(0.0, (from - m[i]) / length), std::min(1.0, (to - m[i]) / length),
                     n.along, n.distanceSquared);
    n.segment = i;
    return n;
  };
  // The nearest place of the segments from `first` on within [from, to] metres; returns the
  // first segment beyond `to`.
  const auto scan = [&](std::size_t first, double from, double to, Nearest& best) {
    std::size_t i = first;
    for (; i < segments && m[i] <= to; ++i) {
      const Nearest n = nearest(i, from, to);
      if (n.distanceSquared >= 0 && (best.distanceSquared < 0 || n.distanceSquared < best.distanceSquared)) best = n;
    }
    return i;
  };
  const auto metresOf = [&](const Nearest& n) { return m[n.segment] + n.along * (m[n.segment + 1] - m[n.segment]); };

  Nearest best;
  const std::size_t after = scan(segmentAt(low, baseSegment), low, high, best);

  // The nearest place is the window's far end: the fix lies further on (a first fix well past
  // the line, a fix after a gap). On along the path while it comes nearer.
  if (best.distanceSquared >= 0 && metresOf(best) >= high - 1e-6) {
    for (std::size_t i = best.segment; i < segments; ++i) {
      const Nearest n = nearest(i, metresOf(best), m[i + 1]);
      if (n.distanceSquared < 0) continue;
      if (n.distanceSquared >= best.distanceSquared) break;
      best = n;
      if (n.along < 1) break;  // nearest inside the segment: no nearer place further on
    }
  }

  // Far from the window: on to the first part of the path ahead that comes near the fix, and
  // the nearest place of that part (the window's length from there).
  const double lostSquared = window_.lostMetres * window_.lostMetres;
  if (best.distanceSquared > lostSquared) {
    for (std::size_t i = after > 0 ? after - 1 : 0; i < segments; ++i) {
      const Nearest n = nearest(i, high, m[i + 1]);
      if (n.distanceSquared < 0 || n.distanceSquared > lostSquared) continue;
      const double from = metresOf(n);
      Nearest there = n;
      scan(i, from, from + window_.aheadMetres, there);
      if (there.distanceSquared < best.distanceSquared) best = there;
      break;
    }
  }
  return best;
}

LapPlace LapMatcher::match(PlanarPoint fix) {
  if (!usable_ || !finite(fix)) return {};
  const double step = started_ ? distanceBetween(previous_, fix) : 0;
  const double ahead = std::max(window_.aheadMetres, window_.stepFactor * step);
  started_ = true;
  previous_ = fix;

  Nearest best = search(fix, furthest_, furthestSegment_, ahead);
  if (leap_) {
    // The previous fix leapt ahead: taken as the furthest place when this fix lies at least as
    // near to the path searched from there.
    const Nearest fromLeap = search(fix, leapMetres_, leapSegment_, ahead);
    if (fromLeap.distanceSquared >= 0 &&
        (best.distanceSquared < 0 || fromLeap.distanceSquared <= best.distanceSquared)) {
      best = fromLeap;
      furthest_ = leapMetres_;
      furthestSegment_ = leapSegment_;
    }
    leap_ = false;
  }
  if (best.distanceSquared < 0) return {};  // no segment of any length in reach

  const LapPlace place = placeOf(best);
  if (place.metres > furthest_ + window_.aheadMetres) {
    leap_ = true;
    leapMetres_ = place.metres;
    leapSegment_ = place.segment;
  } else if (place.metres > furthest_) {
    furthest_ = place.metres;
    furthestSegment_ = place.segment;
  }
  return place;
}

std::vector<LapPlace> matchLap(const ReferenceLap& reference, std::span<const PlanarPoint> lap, MatchWindow window) {
  LapMatcher matcher(reference, window);
  std::vector<LapPlace> places;
  places.reserve(lap.size());
  for (const PlanarPoint& point : lap) places.push_back(matcher.match(point));
  return places;
}

// --- The running lap against the reference

LiveDelta liveDelta(double elapsedSeconds, const LapPlace& place, const ReferenceLap& reference) {
  if (!place.found) return {};
  LiveDelta d;
  d.deltaSeconds = elapsedSeconds - place.seconds;
  d.predictedSeconds = elapsedSeconds + (reference.lapSeconds() - place.seconds);
  return d;
}

std::string formatDelta(double seconds) {
  if (!std::isfinite(seconds)) return "-";
  return formatSignedLapTime(std::lround(seconds * 10));
}

std::string formatPredictedLap(double seconds) {
  if (!std::isfinite(seconds) || !(seconds > 0)) return "-";
  return formatLapTime(std::lround(seconds * 10));
}

}  // namespace kartivo
