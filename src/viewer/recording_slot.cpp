#include "viewer/recording_slot.h"

void RecordingSlot::clearSamples() {
  xText.clear();
  yText.clear();
  sampleTime.clear();
  latitude.clear();
  longitude.clear();
  altitude.clear();
  x.clear();
  y.clear();
  for (auto& s : seriesText) s.clear();
  for (auto& s : seriesValue) s.clear();
  lineMarks.clear();
}

void RecordingSlot::clearLaps() {
  lapTimeText.clear();
  lapFirstSample.clear();
  lapLastSample.clear();
  lapDistance.clear();
  for (auto& m : lapMaximum) m.clear();
}
