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
  if (!(top > 0) || step <= 0) return 0;
  const long fit = kartivo::saturatingCast<long>(top / static_cast<double>(step));
  return std::min({fit, 2L * divisions, std::numeric_limits<long>::max() / step});
}

}  // namespace

PerfGraphScale perfGraphScale(std::span<const PerfSample> samples) {
  PerfGraphScale scale;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    scale.distance += segmentLength(samples[i - 1], samples[i]);
    if (samples[i].speed > scale.maxSpeed) scale.maxSpeed = samples[i].speed;
  }
  if (!std::isfinite(scale.distance)) scale.distance = 0;
  if (!std::isfinite(scale.maxSpeed)) scale.maxSpeed = 0;
  return scale;
}

void drawPerfGraph(Canvas& canvas, const platform::Rect& frame, std::span<const PerfSample> samples, bool frenchUi) {
  const int left = frame.left + 22, top = frame.top + 15, right = frame.right - 25, bottom = frame.bottom - 15;
  const int width = right - left, height = bottom - top;

  canvas.moveTo(left, bottom);
  canvas.lineTo(right, bottom);
  canvas.moveTo(left, bottom);
  canvas.lineTo(left, top);

  const PerfGraphScale scale = perfGraphScale(samples);
  const double d = scale.distance, vmax = scale.maxSpeed;

  const Pen previousPen = canvas.selectPen(GridPen);
  const Font previousFont = canvas.selectFont(Font{"Arial", 15, 400});
  const long speedStep = kartivo::saturatingCast<long>(vmax / SpeedDivisions);
  for (long i = 1, n = gridCount(vmax, speedStep, SpeedDivisions); i <= n; ++i) {
    const long k = i * speedStep;
    const int y = top + along(height, vmax - static_cast<double>(k), vmax);
    canvas.moveTo(left, y);
    canvas.lineTo(right, y);
    canvas.drawText(left - 25, y - 5, std::to_string(k));
  }
  canvas.drawText(left - 15, top - 20, frenchUi ? "vitesse (km/h)" : "speed (km/h)");
  const long distanceStep = kartivo::saturatingCast<long>(d / DistanceDivisions);
  for (long i = 1, n = gridCount(d, distanceStep, DistanceDivisions); i <= n; ++i) {
    const long k = i * distanceStep;
    const int x = left + along(width, static_cast<double>(k), d);
    canvas.moveTo(x, top);
    canvas.lineTo(x, bottom);
    canvas.drawText(x - 15, bottom + 5, std::to_string(k));
  }
  canvas.drawText(right, bottom - 10, "d(m)");
  canvas.selectPen(previousPen);
  canvas.selectFont(previousFont);

  if (!(d > 0) || !(vmax > 0)) return;
  canvas.selectPen(CurvePen);
  canvas.moveTo(left, bottom);
  double travelled = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    travelled += segmentLength(samples[i - 1], samples[i]);
    const double v = std::isfinite(samples[i].speed) ? samples[i].speed : 0.0;
    canvas.lineTo(left + along(width, travelled, d), top + along(height, vmax - v, vmax));
  }
  canvas.selectPen(previousPen);
}
