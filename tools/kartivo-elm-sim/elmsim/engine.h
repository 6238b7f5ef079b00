#pragma once
// A scripted engine for the ELM327 simulator: a car lapping a circuit on a 30 s cycle
// (hard acceleration through the gears, braking, a slow corner), with the coolant
// warming up over the first two minutes. Values are a pure function of the time since
// the start, so runs are repeatable.

#include <cstdint>
#include <vector>

namespace elmsim {

struct EngineState {
  double speedKmh = 0;
  double rpm = 0;
  int gear = 1;
  double throttlePercent = 0;
  double loadPercent = 0;
  double coolantC = 0;
  double intakeC = 0;
  double airFlowGs = 0;
  double manifoldKpa = 0;
  double advanceDegrees = 0;
  double shortTrimPercent = 0;
  double longTrimPercent = 0;
};

EngineState engineAt(double seconds);

// A vehicle-speed ramp in place of the script's speed (code 0x0D), for the performance
// tests: 0 km/h until `startSeconds`, then rising by `kmhPerSecond` up to `topKmh`, held
// there. The adapter answers whole km/h, the ramp's value rounded down.
struct SpeedRamp {
  bool enabled = false;
  double startSeconds = 2;
  double kmhPerSecond = 10;
  double topKmh = 200;
};
double rampSpeedAt(const SpeedRamp& ramp, double seconds);
// Seconds at which the adapter's answer first reaches `kmh` (whole km/h); negative when never.
double rampInstantOf(const SpeedRamp& ramp, double kmh);

// Mode 01 codes the simulated car answers, with the data bytes of the answer at
// `seconds`. False for a code it lacks (the adapter then says NO DATA).
bool engineAnswer(std::uint8_t code, double seconds, std::vector<std::uint8_t>& data);

// Codes engineAnswer knows, in order.
const std::vector<std::uint8_t>& engineCodes();

}  // namespace elmsim
