/*
 * Draws speed over distance in two passes over the samples. perfGraphScale first finds the total
 * distance and the top speed; these set the grid steps, the labels whose measured widths fix the
 * margins, and the scale of the curve drawn in the second pass. The text font must be selected
 * before anything is measured, and the previous font and pen are put back on both ways out.
 */
#include "performance/perf_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/saturate.h"

namespace {

using platform::Canvas;
using platform::Font;
using platform::Pen;
using platform::PenStyle;

constexpr Pen GridPen{platform::rgb(210, 210, 210), 1, PenStyle::Dash};
constexpr Pen CurvePen{platform::rgb(255, 0, 0), 2, PenStyle::Dash};
constexpr int SpeedDivisions = 4;
constexpr int DistanceDivisions = 5;

// Pixels from the frame's edge for a value along an axis of `span` pixels.
int along(int span, double value, double full) { return kartivo::saturatingCast<int>(span * value / full); }

// The grid values step, 2 step ... up to `top`: how many. A few (step is a `divisions`-th of
// top, truncated, so at most 2 divisions - 1 fit), and never past what a long holds.
long gridCount(double top, long step, int divisions) {
  // A top below the number of divisions truncates to a step of 0 and gets no grid.
  if (!(top > 0) || step <= 0) return 0;
  const long fit = kartivo::saturatingCast<long>(top / static_cast<double>(step));
  // With a top of 103 and 4 divisions the step is 25 and 4 lines fit; a top of 7 has step 1 and
  // gets 7 lines. The last bound keeps i * step from overflowing in the callers' loops.
  return std::min({fit, 2L * divisions, std::numeric_limits<long>::max() / step});
}

}  // namespace

PerfGraphScale perfGraphScale(std::span<const PerfSample> samples) {
  PerfGraphScale scale;
  // Each distance needs a pair of samples, so an empty or single-sample run leaves both figures at
  // 0.
  for (std::size_t i = 1; i < samples.size(); ++i) {
    scale.distance += segmentLength(samples[i - 1], samples[i]);
    if (samples[i].speed > scale.maxSpeed) scale.maxSpeed = samples[i].speed;
  }
  // One non-finite segment spoils the whole sum; 0 makes drawPerfGraph leave out the distance grid
  // and the curve.
  if (!std::isfinite(scale.distance)) scale.distance = 0;
  if (!std::isfinite(scale.maxSpeed)) scale.maxSpeed = 0;
  return scale;
}

void drawPerfGraph(Canvas& canvas, const platform::Rect& frame, std::span<const PerfSample> samples, bool frenchUi,
                   double scale) {
  const PerfGraphScale range = perfGraphScale(samples);
  const double d = range.distance, vmax = range.maxSpeed;
  const long speedStep = kartivo::saturatingCast<long>(vmax / SpeedDivisions);
  const long distanceStep = kartivo::saturatingCast<long>(d / DistanceDivisions);

  const int textHeight = std::max(1, kartivo::saturatingCast<int>(std::lround(15 * scale)));
  const Font previousFont = canvas.selectFont(Font{"Arial", textHeight, 400});
  const std::string title = frenchUi ? "vitesse (km/h)" : "speed (km/h)";
  const std::string unit = "d(m)";
  const platform::Size titleSize = canvas.textSize(title);
  const platform::Size unitSize = canvas.textSize(unit);
  const platform::Size speedLabel =
      canvas.textSize(std::to_string(speedStep > 0 ? kartivo::saturatingCast<long>(vmax) : 0L));
  // The gap follows the text height: 3 pixels for a height of 15.
  const int gap = std::max(2, textHeight / 5);
  // The margins of the handheld's layout, or more where the labels need it.
  const int left = frame.left + std::max(22, speedLabel.width + 2 * gap);
  const int top = frame.top + std::max(15, titleSize.height + gap);
  // Half the widest distance label is enough here, because labels are centred on their grid lines.
  const int right =
      frame.right - std::max(25, canvas.textSize(std::to_string(kartivo::saturatingCast<long>(d))).width / 2 + gap);
  const int bottom = frame.bottom - std::max(15, unitSize.height + gap);
  const int width = right - left, height = bottom - top;

  // The axes are drawn before GridPen is selected, so they use the pen the canvas came with.
  canvas.moveTo(left, bottom);
  canvas.lineTo(right, bottom);
  canvas.moveTo(left, bottom);
  canvas.lineTo(left, top);
  const Pen previousPen = canvas.selectPen(GridPen);

  for (long i = 1, n = gridCount(vmax, speedStep, SpeedDivisions); i <= n; ++i) {
    const long k = i * speedStep;
    // Screen y grows downwards, so the distance from the top is what is missing to vmax: with vmax
    // 100 and a height of 200, the 25 km/h line lies 150 pixels below the top.
    const int y = top + along(height, vmax - static_cast<double>(k), vmax);
    canvas.moveTo(left, y);
    canvas.lineTo(right, y);
    const std::string label = std::to_string(k);
    const platform::Size size = canvas.textSize(label);
    canvas.drawText(left - gap - size.width, std::max(frame.top, y - size.height / 2), label);
  }
  canvas.drawText(frame.left + gap, frame.top, title);
  // The distance unit at the right end, above the axis; the labels under it leave it room.
  const int unitLeft = frame.right - gap - unitSize.width;
  canvas.drawText(unitLeft, bottom - gap - unitSize.height, unit);
  for (long i = 1, n = gridCount(d, distanceStep, DistanceDivisions); i <= n; ++i) {
    const long k = i * distanceStep;
    const int x = left + along(width, static_cast<double>(k), d);
    canvas.moveTo(x, top);
    canvas.lineTo(x, bottom);
    const std::string label = std::to_string(k);
    const platform::Size size = canvas.textSize(label);
    // Pushed left if centring would carry the label past the frame's right edge.
    const int labelLeft = std::min(x - size.width / 2, frame.right - size.width);
    canvas.drawText(labelLeft, bottom + gap / 2, label);
  }
  // Restored ahead of the early return below, which then needs no cleanup of its own.
  canvas.selectPen(previousPen);
  canvas.selectFont(previousFont);

  if (!(d > 0) || !(vmax > 0)) return;
  canvas.selectPen(Pen{CurvePen.color, std::max(CurvePen.width, kartivo::saturatingCast<int>(std::lround(CurvePen.width * scale))),
                       CurvePen.style});
  // The curve starts at the origin; the speed of sample 0 is not plotted.
  canvas.moveTo(left, bottom);
  double travelled = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    // Summed just as in perfGraphScale, so the last point reaches d and lands on the right end of
    // the axis.
    travelled += segmentLength(samples[i - 1], samples[i]);
    const double v = std::isfinite(samples[i].speed) ? samples[i].speed : 0.0;
    canvas.lineTo(left + along(width, travelled, d), top + along(height, vmax - v, vmax));
  }
  canvas.selectPen(previousPen);
}
