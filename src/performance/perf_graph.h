#pragma once
// The performance screen's graph: speed against distance of a run, from 0 m and 0 km/h,
// with a dashed grey grid every quarter of the top speed and every fifth of the distance.
// Drawn in `frame`: the axes inside it on its left and bottom, with room for every label
// (measured in the canvas's font) inside the frame too, so none runs past it or under a
// control beside it. `scale` enlarges the texts and the curve with the screen. A run
// without distance or speed (one sample, all at one place or at 0 km/h) or a grid whose
// step would be 0 gets no curve or no grid: nothing is divided by zero.

#include <span>

#include "performance/perf_engine.h"
#include "platform/dialog/canvas.h"

struct PerfGraphScale {
  double distance = 0;  // metres from the first to the last sample
  double maxSpeed = 0;  // km/h, samples 1 to n-1, from 0
};
PerfGraphScale perfGraphScale(std::span<const PerfSample> samples);

void drawPerfGraph(platform::Canvas& canvas, const platform::Rect& frame, std::span<const PerfSample> samples,
                   bool frenchUi, double scale = 1.0);
