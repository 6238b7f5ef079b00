#pragma once
// Logs written by the timing presenter itself: NMEA text run through it with the trajectory
// log on, Start and Finish pressed at given steps, and the viewer on the folder the log
// lies in.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../timing/nmea_stream.h"
#include "../timing/timing_rig.h"
#include "viewer/viewer_model.h"

namespace viewertest {

using timingtest::readFile;
using timingtest::scratchFolder;
using timingtest::split;
using timingtest::writeFile;

// One timing run: Start before step `startAt` (0: never), Finish before step `finishAt` and
// each step after until a line is placed (0: one line).
struct RunScript {
  std::string nmea;
  long startAt = 1;
  long finishAt = 0;
  std::function<void(long step)> beforeStep = {};  // from 1, after the buttons
};

// The OBD values each fix record carries (none while empty).
struct FakeObd : ObdValueSource {
  std::vector<std::pair<std::uint8_t, double>> pairs;
  bool pairsAvailable() const override { return !pairs.empty(); }
  int pairCount() const override { return static_cast<int>(pairs.size()); }
  std::uint8_t pairCode(int i) const override { return pairs[static_cast<std::size_t>(i)].first; }
  double pairValue(int i) const override { return pairs[static_cast<std::size_t>(i)].second; }
};

// A timing screen writing NAME.log.txt into a folder, appending run after run.
class LoggingScreen {
 public:
  LoggingScreen(const std::string& folder, const std::string& name, bool checkSignal = true) : rig_(checkSignal) {
    rig_.presenter.obdSource = &obd;
    rig_.presenter.settings.obdEnabled = true;
    rig_.presenter.settings.programFolder = folder;
    rig_.presenter.settings.trackName = name;
    rig_.presenter.settings.recordTracks = true;
    rig_.presenter.settings.appendLog = true;
  }

  // The run's lap table, newest first. The run ends with a reset, as a new run or closing
  // the screen does.
  std::vector<LapRow> run(const RunScript& script) {
    rig_.presenter.settings.separateFinish = script.finishAt > 0;
    const long first = rig_.steps;
    bool finishPlaced = false;
    rig_.run(script.nmea, [&](long step) {
      const long n = step - first;
      if (n == script.startAt) rig_.presenter.startRun();
      if (script.finishAt > 0 && n >= script.finishAt && !finishPlaced) finishPlaced = rig_.presenter.placeFinishLine();
      if (script.beforeStep) script.beforeStep(n);
    });
    std::vector<LapRow> table = rig_.presenter.laps.lapTable();
    rig_.presenter.resetRun();
    return table;
  }

  CTimingPresenter& presenter() { return rig_.presenter; }
  FakeObd obd;

 private:
  timingtest::Rig rig_;
};

// The viewer on one recording (or two) of a folder; errors shown are collected.
struct Viewer {
  CViewerModel model;
  std::vector<std::string> errors;  // "caption: text"

  Viewer(const std::string& folder, const std::string& name1, const std::string& name2 = "", bool french = false,
         const std::function<void(CViewerModel&)>& prepare = {}) {
    model.folder = folder;
    model.recordingName1 = name1;
    model.recordingName2 = name2;
    model.frenchUi = french;
    model.showError = [this](const std::string& caption, const std::string& text) {
      errors.push_back(caption + ": " + text);
    };
    if (prepare) prepare(model);
    model.reload();
  }

  // The rows of one slot, top first.
  std::vector<TimeTableRow> rows(int slot) const {
    std::vector<TimeTableRow> out;
    for (const TimeTableRow& r : model.timeTable)
      if (r.slot == slot) out.push_back(r);
    return out;
  }
};

// The viewer's rows of a slot have the timed rows' cells 1 to 7 (but those of `skipped`),
// and cell 0 numbers the laps of the slot from the bottom.
inline void expectSameLaps(const std::vector<TimeTableRow>& viewer, const std::vector<LapRow>& timed,
                           const std::string& name, std::vector<std::size_t> skipped = {}) {
  ASSERT_EQ(viewer.size(), timed.size());
  for (std::size_t i = 0; i < timed.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(viewer[i].cells[0], std::to_string(timed.size() - i) + "-" + name);
    for (std::size_t c = 1; c < 8; ++c) {
      if (std::find(skipped.begin(), skipped.end(), c) != skipped.end()) continue;
      EXPECT_EQ(viewer[i].cells[c], timed[i].cells[c]) << "cell " << c;
    }
  }
}

// A circle of 100 m lapped from its east point, each half lap in the seconds given in turn.
inline nmeatest::CircleRun halfLaps(std::vector<double> seconds) {
  nmeatest::CircleRun run;
  run.halfLapSeconds = std::move(seconds);
  return run;
}

// A circle of `radius` metres lapped `laps` times in `lapSeconds` each, from its east point.
inline nmeatest::CircleRun circleLaps(double radius, int laps, double lapSeconds) {
  nmeatest::CircleRun run;
  run.radius = radius;
  run.halfLapSeconds.assign(static_cast<std::size_t>(2 * laps), lapSeconds / 2);
  return run;
}

// Standing for `standSeconds` at the circle's east point with `noiseMetres` of GPS noise,
// then lapping the circle: position noise as a receiver has it on the grid.
inline std::string gridThenLaps(const nmeatest::StreamOptions& o, const nmeatest::CircleRun& laps, double standSeconds,
                                double noiseMetres, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, noiseMetres);
  return nmeatest::pathStream(
      o, standSeconds + laps.duration(),
      [&](double t) {
        if (t < standSeconds) return nmeatest::Local{laps.radius + noise(random), noise(random)};
        return laps.position(t - standSeconds);
      },
      [&](double t) { return t < standSeconds ? 0.0 : laps.speedKmh(t - standSeconds); });
}

}  // namespace viewertest
