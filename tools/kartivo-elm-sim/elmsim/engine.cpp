/*
 * Computes the state of a simulated engine from the elapsed time alone and encodes it as OBD-II
 * mode 01 data bytes. engineAt takes speed and acceleration from a repeating cycle, picks a gear,
 * then derives rpm, load and the other channels from those; engineAnswer scales the channel asked
 * for into its bytes. Nothing is kept between calls, so the order in which codes are asked does
 * not matter. The two ramp functions stand apart, and engineAt does not read them.
 */
#include "elmsim/engine.h"

#include <algorithm>
#include <cmath>

namespace elmsim {

namespace {

constexpr double Cycle = 30.0;
// Road speed in km/h at 1000 rpm for gears 1 to 5.
constexpr double KmhPer1000[] = {8.0, 13.5, 19.0, 24.5, 30.0};
constexpr double Pi = 3.14159265358979323846;

// Speed over one cycle: 10 s full throttle from 50 to 170 km/h, 4 s braking to 60,
// a 6 s corner around 60, then 10 s easing off to 50; `accel` in km/h per second.
double speedAt(double t, double& accel) {
  // The pieces meet at their ends, so the speed never jumps: 50 + 12 * 10 = 170, 170 - 27.5 * 4 =
  // 60, the sine is 0 at both ends of the corner, and 60 - 10 = 50 starts the next cycle. A change
  // to one piece has to be carried into its neighbours.
  double c = std::fmod(t, Cycle);
  if (c < 10) {
    accel = 12;
    return 50 + 12 * c;
  }
  if (c < 14) {
    accel = -27.5;
    return 170 - 27.5 * (c - 10);
  }
  if (c < 20) {
    accel = 0;
    return 60 + 2 * std::sin((c - 14) / 6 * Pi);
  }
  accel = -1;
  return 60 - (c - 20);
}

std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

void word(std::vector<std::uint8_t>& data, double v) {
  // Clamped before the split, so a large value saturates instead of wrapping; high byte first.
  // 3000 rpm arrives as 12000 and leaves as 2E E0.
  long w = std::clamp(std::lround(v), 0L, 65535L);
  data.push_back(static_cast<std::uint8_t>(w >> 8));
  data.push_back(static_cast<std::uint8_t>(w & 0xFF));
}

}  // namespace

EngineState engineAt(double seconds) {
  EngineState s;
  double t = std::max(0.0, seconds);
  double accel = 0;
  s.speedKmh = speedAt(t, accel);
  // Highest gear that keeps the engine above 2500 rpm, first gear at least.
  s.gear = 1;
  // At 60 km/h, gear 5 gives 2000 rpm and gear 4 about 2449, both too low; gear 3 gives about 3158
  // and is taken.
  for (int g = 5; g >= 1; --g) {
    if (s.speedKmh / KmhPer1000[g - 1] * 1000 >= 2500) {
      s.gear = g;
      break;
    }
  }
  s.rpm = std::max(900.0, s.speedKmh / KmhPer1000[s.gear - 1] * 1000);
  // The -5 limit separates braking (-27.5) from easing off (-1), which counts as part throttle
  // like the corner.
  s.throttlePercent = accel > 0 ? 95 : accel < -5 ? 0 : 18 + 4 * std::sin(t);
  s.loadPercent = accel > 0 ? 88 : accel < -5 ? 12 : 30;
  s.coolantC = 40 + 50 * std::min(1.0, t / 120);
  s.intakeC = 24 + 6 * std::min(1.0, t / 300) + (accel > 0 ? 3 : 0);
  s.airFlowGs = s.rpm / 1000 * (2 + s.loadPercent / 10);
  s.manifoldKpa = 25 + 0.8 * s.loadPercent;
  s.advanceDegrees = 8 + s.rpm / 400 - s.loadPercent / 10;
  s.shortTrimPercent = 3 * std::sin(t / 2);
  s.longTrimPercent = -2.3;
  return s;
}

double rampSpeedAt(const SpeedRamp& ramp, double seconds) {
  if (seconds <= ramp.startSeconds) return 0;
  return std::min(ramp.topKmh, (seconds - ramp.startSeconds) * ramp.kmhPerSecond);
}

double rampInstantOf(const SpeedRamp& ramp, double kmh) {
  // Answers are rounded down, so a top of 99.5 shows 99 but never 100. The negated test also
  // refuses a rate that is NaN.
  if (kmh > std::floor(ramp.topKmh) || !(ramp.kmhPerSecond > 0)) return -1;
  return ramp.startSeconds + std::max(0.0, kmh) / ramp.kmhPerSecond;
}

const std::vector<std::uint8_t>& engineCodes() {
  static const std::vector<std::uint8_t> codes{0x00, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
  return codes;
}

bool engineAnswer(std::uint8_t code, double seconds, std::vector<std::uint8_t>& data) {
  data.clear();
  EngineState s = engineAt(seconds);
  switch (code) {
    case 0x00: {
      // Bit 31 is code 0x01, bit 0 code 0x20.
      std::uint32_t bits = 0;
      // Code 0x04 sets bit 28. Code 0 is left out because it would shift by 32, which is undefined
      // for a 32-bit value.
      for (std::uint8_t c : engineCodes())
        if (c != 0) bits |= 1u << (32 - c);
      for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<std::uint8_t>(bits >> shift));
      return true;
    }
    case 0x04: data.push_back(clampByte(s.loadPercent * 255 / 100)); return true;
    case 0x05: data.push_back(clampByte(s.coolantC + 40)); return true;
    case 0x06: data.push_back(clampByte(s.shortTrimPercent / 0.78125 + 128)); return true;
    case 0x07: data.push_back(clampByte(s.longTrimPercent / 0.78125 + 128)); return true;
    case 0x0B: data.push_back(clampByte(s.manifoldKpa)); return true;
    case 0x0C: word(data, s.rpm * 4); return true;
    case 0x0D: data.push_back(clampByte(s.speedKmh)); return true;
    case 0x0E: data.push_back(clampByte((s.advanceDegrees + 64) * 2)); return true;
    case 0x0F: data.push_back(clampByte(s.intakeC + 40)); return true;
    case 0x10: word(data, s.airFlowGs * 100); return true;
    case 0x11: data.push_back(clampByte(s.throttlePercent * 255 / 100)); return true;
    default: return false;
  }
}

}  // namespace elmsim
