/*
 * Turns the typed gear speeds into numbers, then matches each sample's own ratio of road speed to
 * engine speed against them, keeping no state between samples.
 */
#include "gearbox/engaged_gear.h"

#include <cmath>

#include "common/numtext.h"

namespace gearbox {

double parseGearSpeed(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == ',') c = '.';
  return kartivo::textToDouble(s.c_str(), s.size());
}

GearSpeeds gearSpeedsOf(const GearSettings& settings) {
  GearSpeeds g;
  for (int i = 0; i < GearCount; ++i) g.kmhPer1000[i] = parseGearSpeed(settings.gearSpeedText[i]);
  return g;
}

int gearForSample(double speedKmh, double rpm, const GearSpeeds& gears) {
  // Written as a negation so that a NaN engine speed gives NoGear too.
  if (!(rpm > 0)) return NoGear;
  const double ratio = speedKmh / rpm * 1000.0;
  if (!std::isfinite(ratio)) return NoGear;
  // The nearest configured value; on a midpoint itself, the higher gear.
  int best = NoGear;
  double bestGap = 0;
  for (int i = 0; i < GearCount; ++i) {
    const double value = gears.kmhPer1000[i];
    if (!(value > 0) || !std::isfinite(value)) continue;
    const double gap = std::fabs(ratio - value);
    // The NoGear test takes the first configured value whatever its gap, since bestGap starts at
    // 0. With gears 1 and 2 at 8 and 12, 60 km/h at 6000 rpm gives 10, a gap of 2 to both, and <=
    // lets gear 2 win.
    if (best == NoGear || gap <= bestGap) {
      best = i + 1;
      bestGap = gap;
    }
  }
  return best;
}

std::vector<int> engagedGears(std::span<const double> speedKmh, std::span<const double> rpm, const GearSpeeds& gears) {
  std::vector<int> out;
  out.reserve(speedKmh.size());
  for (std::size_t j = 0; j < speedKmh.size(); ++j)
    out.push_back(j < rpm.size() ? gearForSample(speedKmh[j], rpm[j], gears) : NoGear);
  return out;
}

}  // namespace gearbox
