#pragma once
// When a tool presses a screen's button in a recorded session: before the N-th step (counted
// from 1), or before the first step whose fix time (UTC, GGA) is at or after a time of day.

#include <cstdint>
#include <string>

namespace tools {

struct StepTrigger {
  enum Kind { Never, AtStep, AtTime } kind = Never;
  long step = 0;
  std::uint32_t timeHundredths = 0;
};

// "N" (N >= 1) or "HH:MM:SS"; false for anything else.
bool parseStepTrigger(const std::string& text, StepTrigger& trigger);

}  // namespace tools
