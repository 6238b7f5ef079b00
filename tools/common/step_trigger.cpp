/*
 * Tells a time of day from a step number by the shape of the text. The trigger is written only
 * once the text has passed every check, so a refused text leaves it as it was.
 */
#include "step_trigger.h"

namespace tools {

namespace {

bool allDigits(const std::string& s, std::size_t from, std::size_t count) {
  if (from + count > s.size()) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

bool parseStepTrigger(const std::string& text, StepTrigger& trigger) {
  if (text.size() == 8 && text[2] == ':' && text[5] == ':' && allDigits(text, 0, 2) && allDigits(text, 3, 2) &&
      allDigits(text, 6, 2)) {
    const unsigned h = std::stoul(text.substr(0, 2)), m = std::stoul(text.substr(3, 2)),
                   s = std::stoul(text.substr(6, 2));
    if (h > 23 || m > 59 || s > 59) return false;
    trigger.kind = StepTrigger::AtTime;
    // Hundredths of a second since midnight: "01:02:03" gives 360000 + 12000 + 300 = 372300.
    trigger.timeHundredths = h * 360000u + m * 6000u + s * 100u;
    return true;
  }
  if (text.empty() || text.size() > 12 || !allDigits(text, 0, text.size())) return false;
  const long step = std::stol(text);
  // Steps count from 1, so "0" and "000" are refused.
  if (step < 1) return false;
  trigger.kind = StepTrigger::AtStep;
  trigger.step = step;
  return true;
}

}  // namespace tools
