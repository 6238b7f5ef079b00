/*
 * Turns a found lap into a line of planar points with times, and compares two such lines.
 * modelLapTrace picks the slot and the lap and hands them to lapTrace; compareLaps matches two
 * traces, and placePoint and valueAt turn a matched place back into a position or a sample value.
 * Traces to be compared must be built in the same plane, because matching works on planar points.
 * Failure comes back as a default trace or an empty comparison, so callers test usable() or the
 * sizes.
 */
#include "viewer/lap_trace.h"

#include <algorithm>
#include <cmath>

#include "viewer/viewer_model.h"

namespace {

// 01:02:03.45 gives 3,723 s, then 372,345 hundredths, the unit sampleTime uses.
long clockHundredths(const ClockTime& c) { return ((c.hour * 60L + c.minute) * 60L + c.second) * 100L + c.hundredths; }

PlanarPoint between(PlanarPoint a, PlanarPoint b, double f) { return {a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f}; }

// Where a crossing at `at` lies between samples n and n + 1: 0 to 1.
double crossingFraction(const RecordingSlot& slot, std::size_t n, long at) {
  const long span = dayDifference(slot.sampleTime[n + 1], slot.sampleTime[n]);
  // Samples with equal clocks would divide by zero; the crossing is then put on sample n.
  // Otherwise samples at 1000 and 1010 with a crossing at 1004 give 0.4.
  if (span <= 0) return 0;
  return std::clamp(static_cast<double>(dayDifference(at, slot.sampleTime[n])) / static_cast<double>(span), 0.0, 1.0);
}

}  // namespace

LapTrace lapTrace(const RecordingSlot& slot, const FoundLap& lap, const LocalPlane& plane) {
  LapTrace trace;
  trace.firstSample = lap.firstSample;
  trace.lastSample = lap.lastSample;
  const std::size_t first = lap.firstSample, last = lap.lastSample;
  // Past this test last is at least first + 1, so ground(first + 1) and ground(last - 1) below
  // stay within the lap.
  if (!plane.isSet() || last <= first || last >= slot.sampleCount() || last >= slot.latitude.size() ||
      last >= slot.longitude.size())
    return trace;
  const long start = clockHundredths(lap.row.lap.start), finish = clockHundredths(lap.row.lap.finish);
  const auto ground = [&](std::size_t i) { return plane.toLocal(slot.latitude[i], slot.longitude[i]); };
  std::vector<PlanarPoint> points;
  std::vector<double> seconds;
  points.reserve(last - first + 1);
  seconds.reserve(last - first + 1);
  // The samples outside the lap are replaced by the crossings. Samples 10 to 13 give four points:
  // start crossing, 11, 12, finish crossing, which keeps point i on sample firstSample + i.
  points.push_back(between(ground(first), ground(first + 1), crossingFraction(slot, first, start)));
  seconds.push_back(0);
  for (std::size_t i = first + 1; i < last; ++i) {
    points.push_back(ground(i));
    // Times never decrease, even where a clock repeats or steps back.
    seconds.push_back(std::max(seconds.back(), static_cast<double>(dayDifference(slot.sampleTime[i], start)) / 100));
  }
  points.push_back(between(ground(last - 1), ground(last), crossingFraction(slot, last - 1, finish)));
  seconds.push_back(std::max(seconds.back(), static_cast<double>(dayDifference(finish, start)) / 100));
  trace.lap = kartivo::ReferenceLap(std::move(points), std::move(seconds));
  return trace;
}

LocalPlane viewerPlane(const CViewerModel& model) {
  const RecordingSlot& origin = model.firstSlot.sampleCount() > 0 ? model.firstSlot : model.secondSlot;
  if (origin.latitude.empty() || origin.longitude.empty()) return {};
  return LocalPlane::at(origin.latitude[0], origin.longitude[0]);
}

LapTrace modelLapTrace(const CViewerModel& model, int slotNumber, int index, const LocalPlane& plane) {
  const std::vector<FoundLap>& laps = model.detection(slotNumber).laps;
  // Any number but 2 reads the first slot's samples.
  const RecordingSlot& slot = slotNumber == 2 ? model.secondSlot : model.firstSlot;
  if (index < 0 || static_cast<std::size_t>(index) >= laps.size()) return {};
  return lapTrace(slot, laps[static_cast<std::size_t>(index)], plane);
}

LapComparison compareLaps(const LapTrace& lap1, const LapTrace& lap2) {
  LapComparison out;
  if (!lap1.usable() || !lap2.usable()) return out;
  out.places = kartivo::matchLap(lap2.lap, lap1.lap.points());
  const std::vector<double>& metres = lap1.lap.metres();
  const std::vector<double>& seconds = lap1.lap.seconds();
  const std::size_t n = out.places.size();
  out.delta.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.delta[i].metres = metres[i];
    // An unmatched place gets 0, which looks the same as level laps; places[i].found tells them
    // apart. Lap 1 at 30.0 s matched to 30.4 s on lap 2 gives 0.4.
    out.delta[i].seconds = out.places[i].found ? out.places[i].seconds - seconds[i] : 0;
  }
  // Both laps are on their lines there, by definition at 0 and at their lap times.
  if (n > 0) {
    out.delta.front().seconds = 0;
    out.delta.back().seconds = lap2.lap.lapSeconds() - lap1.lap.lapSeconds();
  }
  return out;
}

PlanarPoint placePoint(const LapTrace& trace, const kartivo::LapPlace& place) {
  const std::vector<PlanarPoint>& p = trace.lap.points();
  if (p.empty()) return {};
  // A segment index at or past the last point yields the last point itself, as no point follows it
  // to interpolate towards.
  const std::size_t s = std::min(place.segment, p.size() - 1);
  if (s + 1 >= p.size()) return p[s];
  return between(p[s], p[s + 1], place.along);
}

double valueAt(const LapTrace& trace, const kartivo::LapPlace& place, const std::vector<double>& values) {
  if (values.empty()) return 0;
  // A series may stop before the lap does, so indexes past its end read its last value. With
  // firstSample 100, segment 5 and along 0.25, values 80 and 84 at samples 105 and 106 give 81.
  const auto at = [&](std::size_t i) { return values[std::min(trace.firstSample + i, values.size() - 1)]; };
  const double a = at(place.segment), b = at(place.segment + 1);
  return a + (b - a) * std::clamp(place.along, 0.0, 1.0);
}
