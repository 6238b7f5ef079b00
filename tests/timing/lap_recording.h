#pragma once
// The laps of an NMEA session as reference laps, timed by the lap timer as the timing screen
// times them (every fix the parser completes, one record each): each lap is its start
// crossing (interpolated on the line, at 0 s), its recorded fixes, and its finish crossing at
// the lap time. For the matcher's tests and benchmark.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gps/fix_queue.h"
#include "gps/nmea_parser.h"
#include "timing/lap_matcher.h"
#include "timing/lap_timer.h"
#include "timing/results_file.h"

namespace matchtest {

inline long hundredthsOf(const ClockTime& t) {
  return ((static_cast<long>(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

// `lines`: the start line (loaded as Load does); none: placed by Start at the first fix.
// `keepEvery`: only every Nth fix the parser completes is timed (a lower receiver rate).
inline std::vector<kartivo::ReferenceLap> recordLaps(const std::string& nmea,
                                                     const std::optional<TrackDefinition>& lines,
                                                     bool checkSignal = true, int keepEvery = 1) {
  CLapTimer timer;
  if (lines) {
    ResultsFile file;
    file.hasLines = true;
    file.lines.start = planarLine(lines->start);
    file.lines.finish = file.lines.start;
    file.lines.definition = *lines;
    timer.load(file);
  }
  timer.start();

  std::vector<kartivo::ReferenceLap> laps;
  kartivo::ReferenceLap current;
  bool running = false;
  long startHundredths = 0;
  PlanarPoint previous;

  CNmeaParser parser;
  CFixQueue queue(parser);
  queue.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
  long count = 0;
  queue.consume([&](const GpsFix& fix) {
    if (count++ % keepEvery != 0) return;
    const TimingSample sample = timingSampleOf(fix);
    if (!isUsableSample(sample, checkSignal)) return;
    const LapStep step = timer.record(sample, false);
    if (!step.recorded) return;
    if (step.clockWentBack) {
      running = false;
      current.clear();
    }
    const PlanarPoint newest = timer.pathPoints().back();
    if (step.runStarted || step.lapCompleted) {
      double fraction = 0, distance = 0, remainder = 0;
      crossTimingLine(timer.startGround(), newest, previous, fraction, distance, remainder);
      const PlanarPoint crossing{previous.X + fraction * (newest.X - previous.X),
                                 previous.Y + fraction * (newest.Y - previous.Y)};
      const long at = hundredthsOf(timer.lapStartTime());  // the crossing, either way
      if (step.lapCompleted && running) {
        current.append(crossing, dayDifference(at, startHundredths) / 100.0);
        laps.push_back(std::move(current));
      }
      current.clear();
      current.append(crossing, 0);
      startHundredths = at;
      running = true;
    }
    if (running) current.append(newest, dayDifference(sample.timeOfDay, startHundredths) / 100.0);
    previous = newest;
  });
  return laps;
}

}  // namespace matchtest
