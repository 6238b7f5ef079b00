#pragma once
// A chosen lap as the lap matcher sees it, and two laps compared place by place: the time
// one lap gains or loses on the other along the lap, and where each point of one lies on
// the other (the viewer's place-aligned cursor). One matcher for the live delta and here.
//
// A trace has one point per sample of its lap: point 0 stands for the sample before the
// start crossing and lies on the start line (0 s), the last point stands for the sample
// after the finish crossing and lies on the finish line (the lap time), the points between
// are the fixes inside the lap at their times from the start crossing.

#include <cstddef>
#include <vector>

#include "geometry/geometry.h"
#include "timing/lap_matcher.h"
#include "viewer/lap_detection.h"
#include "viewer/recording_slot.h"

class CViewerModel;

struct LapTrace {
  std::size_t firstSample = 0, lastSample = 0;  // of the slot: point i is sample firstSample + i
  kartivo::ReferenceLap lap;                    // not usable when the lap cannot be traced
  bool usable() const { return lap.usable(); }
};

// A found lap of a slot in `plane` (east-north metres).
LapTrace lapTrace(const RecordingSlot& slot, const FoundLap& lap, const LocalPlane& plane);

// The plane the viewer draws in: at slot 1's first sample (slot 2's when slot 1 is empty).
LocalPlane viewerPlane(const CViewerModel& model);
// Lap `index` (from 0) of slot 1 or 2 of a model; not usable when there is no such lap.
LapTrace modelLapTrace(const CViewerModel& model, int slotNumber, int index, const LocalPlane& plane);

struct DeltaPoint {
  double metres = 0;   // along lap 1 from its start line
  double seconds = 0;  // lap 2's time at this place minus lap 1's: above 0, lap 1 is ahead
};

struct LapComparison {
  std::vector<kartivo::LapPlace> places;  // each point of lap 1 on lap 2
  std::vector<DeltaPoint> delta;          // each point of lap 1; empty when not comparable
};

// Lap 1's points matched on lap 2. The delta starts at 0 on the start line and ends at lap
// 2's time minus lap 1's on the finish line.
LapComparison compareLaps(const LapTrace& lap1, const LapTrace& lap2);

// Where a place of a trace lies in its plane, between the two points of its segment.
PlanarPoint placePoint(const LapTrace& trace, const kartivo::LapPlace& place);
// A per-sample value of the trace's slot at a place: between the samples of its segment.
double valueAt(const LapTrace& trace, const kartivo::LapPlace& place, const std::vector<double>& values);
