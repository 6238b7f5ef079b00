#pragma once
// Test-only setup of a lap timer: states that no short sequence of samples reaches.

#include <utility>

#include "timing/lap_timer.h"

struct LapTimerProbe {
  // One line in the local plane as both the start and the finish line (its stored planar
  // values the same numbers): timing starts at its next crossing.
  static void placeLineOnGround(CLapTimer& timer, const TrackLine& line) {
    timer.startGround_ = timer.finishGround_ = line;
    timer.startLine_ = timer.finishLine_ = line;
    timer.startLineDefined_ = true;
  }
  static void markUnsaved(CLapTimer& timer) { timer.unsavedResults_ = true; }
  // A row at the end of the table, nothing recomputed.
  static void appendRow(CLapTimer& timer, LapRow row) { timer.lapTable_.push_back(std::move(row)); }
};
