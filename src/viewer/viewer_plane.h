#pragma once
// The viewer's plane maths, standard library only: every sample of both slots in the
// east-north ground plane with the distance travelled along its recording; the track
// plot's frame (one scale for both axes, north up, the extent as large as the area allows
// and centred in it); the section line across the direction of travel at a cursor sample;
// and where a new split goes among the others, in driving order. The viewer screen draws
// what these give.

#include <array>
#include <cstddef>
#include <vector>

#include "geometry/geometry.h"
#include "track/circuit_line.h"
#include "viewer/recording_slot.h"

class CViewerModel;

// One slot's samples in the ground plane, and the metres travelled from its first sample
// to each; empty when the plane is not set.
struct SlotPath {
  std::vector<PlanarPoint> ground;
  std::vector<double> along;
};

struct ViewerPaths {
  LocalPlane plane;  // viewerPlane: at slot 1's first sample (slot 2's when slot 1 is empty)
  std::array<SlotPath, 2> bySlot;
};
ViewerPaths viewerPaths(const CViewerModel& model);

// The east-north extent of the points drawn; empty until a point is added.
struct PlanarExtent {
  bool empty = true;
  double minEast = 0, maxEast = 0, minNorth = 0, maxNorth = 0;
  void add(PlanarPoint p);
  // Points first to last of a path (last inside it).
  void add(const std::vector<PlanarPoint>& path, std::size_t first, std::size_t last);
};

// The frame of the track plot: east-north metres of the ground plane to pixels of an area.
struct TrackFrame {
  bool valid = false;
  double minEast = 0, maxNorth = 0;  // the top-left corner of the drawn extent
  double scale = 1;                  // pixels per metre, both axes
  double offsetX = 0, offsetY = 0;   // centring of the shorter extent
  // A ground point's pixel coordinates in an area whose top-left pixel is (left, top).
  double x(int left, double east) const { return left + offsetX + (east - minEast) * scale; }
  double y(int top, double north) const { return top + offsetY + (maxNorth - north) * scale; }
};

// The extent in an area of `width` by `height` pixels: one scale for both axes, the extent
// filling the area as far as its shape allows and centred in the other direction (both
// ways for a single point, scale 1). Not valid for an empty extent.
TrackFrame fitTrackFrame(const PlanarExtent& extent, int width, int height);

// A section line reaches at least this far on each side of the cursor sample.
constexpr double SectionHalfLength = 20.0;

// The section line at sample n of a slot, in its stored planar values: through the sample,
// across the way to sample n + 1, each side at least SectionHalfLength long (as long as
// that step when it is longer). False at the last sample or standing still there.
bool sectionLineAt(const RecordingSlot& slot, std::size_t n, TrackLine& line);

// The sample of first to last (of a slot's lap) that passes closest to a split's centre.
std::size_t closestSample(const RecordingSlot& slot, std::size_t first, std::size_t last, const GeodeticLine& split);

// `split` inserted among `splits` in driving order along that lap: after every split whose
// closest sample comes at or before its own.
std::vector<GeodeticLine> withSplitInDrivingOrder(std::vector<GeodeticLine> splits, const GeodeticLine& split,
                                                  const RecordingSlot& slot, std::size_t first, std::size_t last);
