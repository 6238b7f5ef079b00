#pragma once
// Replay of a recorded NMEA stream at its own pace.
//
// The file is cut into lines (each with its line end, bytes untouched). A line holding a
// GGA or RMC sentence of any talker, with a good checksum or none, is due at its UTC time
// less the time of the first such line; every other line goes out with the line before
// it (lines before the first timed one at once). Times only move forward: a line stamped
// earlier than the latest time goes out at once; a time more than 12 hours before the
// latest counts as the next day, one more than 12 hours after it as the day before.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gpssim/output.h"

namespace gpssim {

struct ReplayChunk {
  double dueSeconds = 0;  // since the first timed line
  std::size_t begin = 0;  // byte range in the file
  std::size_t end = 0;
};

// Consecutive lines due at the same instant form one chunk. The chunks cover every byte
// of `data` in order.
std::vector<ReplayChunk> replaySchedule(std::string_view data);

// Seconds since midnight of a GGA or RMC sentence at the start of `line`; false for any
// other line, a bad checksum or a malformed time.
bool sentenceTime(std::string_view line, double& secondsOfDay);

// Writes `data` through `out` on the schedule above.
bool replay(std::string_view data, PacedWriter& out, std::string& error);

}  // namespace gpssim
