/*
 * Puts both slots' latitudes and longitudes on one shared plane in metres, then fits what is drawn
 * of them into a pixel area: points are gathered in a PlanarExtent, which fitTrackFrame turns into
 * a scale and offsets. Section lines use the slot's stored planar x and y instead, and split
 * ordering measures from a plane centred on each split, so neither depends on the drawing plane.
 */
#include "viewer/viewer_plane.h"

#include <algorithm>
#include <cmath>

#include "viewer/lap_trace.h"
#include "viewer/viewer_model.h"

ViewerPaths viewerPaths(const CViewerModel& model) {
  ViewerPaths out;
  out.plane = viewerPlane(model);
  for (int s = 0; s < 2; ++s) {
    const RecordingSlot& from = s == 0 ? model.firstSlot : model.secondSlot;
    SlotPath& path = out.bySlot[static_cast<std::size_t>(s)];
    // The shorter coordinate vector sets the count, and an unset plane gives 0, so ground and
    // along keep equal lengths.
    const std::size_t n = out.plane.isSet() ? std::min(from.latitude.size(), from.longitude.size()) : 0;
    path.ground.resize(n);
    path.along.resize(n);
    double along = 0;
    for (std::size_t i = 0; i < n; ++i) {
      path.ground[i] = out.plane.toLocal(from.latitude[i], from.longitude[i]);
      if (i > 0) along += std::hypot(path.ground[i].X - path.ground[i - 1].X, path.ground[i].Y - path.ground[i - 1].Y);
      path.along[i] = along;
    }
  }
  return out;
}

void PlanarExtent::add(PlanarPoint p) {
  // The first point seeds all four bounds; otherwise their zero defaults would stretch the extent
  // to the plane's origin.
  if (empty) {
    minEast = maxEast = p.X;
    minNorth = maxNorth = p.Y;
    empty = false;
  }
  minEast = std::min(minEast, p.X);
  maxEast = std::max(maxEast, p.X);
  minNorth = std::min(minNorth, p.Y);
  maxNorth = std::max(maxNorth, p.Y);
}

void PlanarExtent::add(const std::vector<PlanarPoint>& path, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i <= last && i < path.size(); ++i) add(path[i]);
}

TrackFrame fitTrackFrame(const PlanarExtent& extent, int areaWidth, int areaHeight) {
  TrackFrame frame;
  if (extent.empty) return frame;
  // Pixel intervals, not pixels: in an area 101 wide the far edge lands on pixel 100, still
  // inside.
  const double width = std::max(0, areaWidth - 1), height = std::max(0, areaHeight - 1);
  const double rangeE = extent.maxEast - extent.minEast, rangeN = extent.maxNorth - extent.minNorth;
  double scale = 1;
  if (rangeE > 0 && rangeN > 0) {
    // The tighter axis decides: 200 m by 50 m in 101 by 101 pixels gives min(0.5, 2) = 0.5, and
    // offsetY (100 - 25) / 2 = 37.5.
    scale = std::min(width / rangeE, height / rangeN);
  } else if (rangeE > 0 || rangeN > 0) {
    scale = rangeE > 0 ? width / rangeE : height / rangeN;
  }
  frame.valid = true;
  frame.minEast = extent.minEast;
  frame.maxNorth = extent.maxNorth;
  frame.scale = scale;
  frame.offsetX = (width - rangeE * scale) / 2;
  frame.offsetY = (height - rangeN * scale) / 2;
  return frame;
}

bool sectionLineAt(const RecordingSlot& s, std::size_t n, TrackLine& line) {
  // Adding to n rather than subtracting from the sizes keeps an empty slot from wrapping round.
  if (n + 1 >= s.sampleCount() || n + 1 >= s.x.size()) return false;
  const PlanarPoint p0{s.x[n], s.y[n]};
  const double dx = s.x[n + 1] - p0.X, dy = s.y[n + 1] - p0.Y;
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return false;  // standing still: no direction to cross
  // A 5 m step is stretched 4 times to 20 m; a 30 m step stays as it is.
  const double stretch = std::max(length, SectionHalfLength) / length;
  line = makeTimingLine(p0, {p0.X + dx * stretch, p0.Y + dy * stretch});
  return true;
}

std::size_t closestSample(const RecordingSlot& s, std::size_t first, std::size_t last, const GeodeticLine& g) {
  const LocalPlane plane = LocalPlane::at((g.latitudeA + g.latitudeB) / 2, (g.longitudeA + g.longitudeB) / 2);
  std::size_t best = first;
  double closest = INFINITY;
  for (std::size_t i = first; i <= last && i < s.latitude.size(); ++i) {
    const PlanarPoint p = plane.toLocal(s.latitude[i], s.longitude[i]);
    // Strictly closer, so the earliest of equally close samples wins; an empty range returns
    // first.
    if (const double d = std::hypot(p.X, p.Y); d < closest) {
      closest = d;
      best = i;
    }
  }
  return best;
}

std::vector<GeodeticLine> withSplitInDrivingOrder(std::vector<GeodeticLine> splits, const GeodeticLine& split,
                                                  const RecordingSlot& slot, std::size_t first, std::size_t last) {
  // Relies on splits being in driving order already: the search stops at the first one that lies
  // later. With closest samples 10, 40 and 70, a new split at 40 goes before 70.
  const std::size_t at = closestSample(slot, first, last, split);
  auto where = splits.begin();
  while (where != splits.end() && closestSample(slot, first, last, *where) <= at) ++where;
  splits.insert(where, split);
  return splits;
}
