#pragma once
// The engaged gear from road speed and engine speed: the gearbox settings give, for gears 1
// to 6, the road speed in km/h at 1000 rpm, and each sample takes the configured gear whose
// value lies nearest its own ratio (km/h per 1000 rpm). Between two consecutive configured
// gears the boundary is the midpoint of their values; above the last one the top gear is
// the highest configured gear, so a 5-speed car never shows 6th.
//
// Gear 0 means no gear: an engine speed of 0 or less (also an empty engine-speed text, which
// reads as 0), no gear configured, or no engine-speed value for that sample.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gearbox {

inline constexpr int GearCount = 6;
inline constexpr int NoGear = 0;

// The gearbox settings as the user typed them (values "Vehicule", "Vitesse1" .. "Vitesse6").
struct GearSettings {
  std::string vehicleName;
  std::array<std::string, GearCount> gearSpeedText;
  bool operator==(const GearSettings&) const = default;
};

// A typed gear speed: the longest decimal prefix, a comma read as the decimal point ("7,5"
// and "7.5" are 7.5); empty or not a number gives 0.
double parseGearSpeed(std::string_view text);

// km/h at 1000 rpm per gear; 0 (or less, or not a number) is a gear not configured.
struct GearSpeeds {
  std::array<double, GearCount> kmhPer1000{};
};
GearSpeeds gearSpeedsOf(const GearSettings& settings);

// The gear of one sample, 1 to 6, or NoGear.
int gearForSample(double speedKmh, double rpm, const GearSpeeds& gears);

// One gear per road-speed entry; entries past the end of `rpm` get NoGear.
std::vector<int> engagedGears(std::span<const double> speedKmh, std::span<const double> rpm, const GearSpeeds& gears);

}  // namespace gearbox
