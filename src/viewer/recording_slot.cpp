/*
 * Empties or trims the slot's parallel lists. Each function has to name every list of its group,
 * as one left out of clearSamples would no longer match the sample count.
 */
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

// Columns shared with a copied slot are left as they are, since trimming acts only on storage this
// slot alone holds.
void RecordingSlot::shrinkSamples() {
  xText.shrink_to_fit();
  yText.shrink_to_fit();
  sampleTime.shrink_to_fit();
  latitude.shrink_to_fit();
  longitude.shrink_to_fit();
  altitude.shrink_to_fit();
  x.shrink_to_fit();
  y.shrink_to_fit();
  for (auto& s : seriesText) s.shrink_to_fit();
  for (auto& s : seriesValue) s.shrink_to_fit();
}
