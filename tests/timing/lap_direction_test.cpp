// The lap timer's rule for a crossing against the line's driving direction.
#include <gtest/gtest.h>

#include "jump_back_run.h"
#include "timing/lap_timer.h"

namespace {

std::vector<std::string> lapTimes(const CLapTimer& timer) {
  std::vector<std::string> times;
  for (auto it = timer.lapTable.rbegin(); it != timer.lapTable.rend(); ++it) times.push_back(it->cells[1]);
  return times;
}

// A position that jumps back across the start line in the middle of a lap ends no lap, on a
// line placed by the run (its direction known from the placement) and on a line loaded from
// a file (its direction known from the first crossing).
TEST(LapDirection, JumpBackAcrossTheLineEndsNoLap) {
  const std::vector<std::string> clean = {"31''4", "31''4", "31''4"};
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded line" : "placed line");
    CLapTimer placed;
    placed.reset();
    placed.start();
    for (const TimingSample& s : timingtest::jumpBackRun(3, false)) placed.record(s, false);
    ASSERT_EQ(lapTimes(placed), clean);

    CLapTimer timer;
    timer.reset();
    if (loaded) {
      ResultsFile file;
      file.hasLines = true;
      file.lines.start = file.lines.finish = placed.startLine;
      file.lines.definition = placed.lineDefinition;
      timer.load(file);
    }
    timer.start();
    for (const TimingSample& s : timingtest::jumpBackRun(3, true)) timer.record(s, false);
    EXPECT_EQ(lapTimes(timer), clean);
  }
}

}  // namespace
