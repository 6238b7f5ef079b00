// The viewer finds the laps the lap timer timed: logs written by the timing presenter itself
// (with the log on, and through kartivo-laps' core), read back, each row's cells 1 to 7
// against the timed row.
#include <gtest/gtest.h>

#include <numeric>

#include "common/numtext.h"
#include "laps_run.h"
#include "timing/lap_time.h"
#include "track/track_file.h"
#include "viewer_rig.h"
#include "../timing/jump_back_run.h"
#include "timing/lap_timer.h"
#include "viewer/recording_log.h"

namespace {

using viewertest::expectSameLaps;
using viewertest::LoggingScreen;
using viewertest::RunScript;
using viewertest::Viewer;

std::uint32_t tenthsOfDay(int h, int m, int s) { return static_cast<std::uint32_t>((h * 3600 + m * 60 + s) * 10); }

struct Session {
  const char* label;
  std::function<RunScript()> script;
};

std::string fourLaps(int rate, std::uint32_t startTenths = tenthsOfDay(10, 0, 0)) {
  nmeatest::StreamOptions o;
  o.rateHz = rate;
  o.startTenths = startTenths;
  return nmeatest::fourLapRun().stream(o);
}

void PrintTo(const Session& s, std::ostream* os) { *os << s.label; }

class TimedLaps : public ::testing::TestWithParam<Session> {};

TEST_P(TimedLaps, ViewerRowsAreTheTimedRows) {
  const std::string folder = viewertest::scratchFolder("timed");
  LoggingScreen screen(folder, "run");
  const std::vector<LapRow> timed = screen.run(GetParam().script());
  ASSERT_GE(timed.size(), 3u);

  const Viewer v(folder, "run");
  EXPECT_EQ(v.errors, std::vector<std::string>{});
  expectSameLaps(v.rows(1), timed, "run");
  // Found by replaying the run, not from the pairs alone.
  const auto& runs = v.model.detection(1).runs;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].replayed);
  EXPECT_EQ(runs[0].firstSample, 0u);  // the first fix logged is the first after Start
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, TimedLaps,
    ::testing::Values(
        Session{"OneLineAt1Hz", [] { return RunScript{fourLaps(1)}; }},
        Session{"OneLineAt10Hz", [] { return RunScript{fourLaps(10)}; }},
        // Finish pressed near the far side of the circle: start line to finish line.
        Session{"SeparateFinishLine",
                [] {
                  return RunScript{fourLaps(10), 1, 301};
                }},
        // 10 s standing on the grid (0.2 m of noise) between Start and driving off.
        Session{"StartPressedOnTheGrid",
                [] {
                  nmeatest::StreamOptions o;
                  o.rateHz = 10;
                  return RunScript{viewertest::gridThenLaps(o, viewertest::circleLaps(100, 6, 60.07), 10, 0.2, 3)};
                }},
        // Start pressed half-way through the standing: the line goes through that fix.
        Session{"StartPressedWhileStanding",
                [] {
                  nmeatest::StreamOptions o;
                  o.rateHz = 10;
                  return RunScript{viewertest::gridThenLaps(o, viewertest::circleLaps(100, 6, 60.07), 10, 0.2, 4), 50};
                }},
        // Laps on both sides of midnight UTC.
        Session{"AcrossMidnight", [] { return RunScript{fourLaps(10, tenthsOfDay(23, 58, 10))}; }}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.label); });

TEST(TimedLapsAcrossMidnight, LapsSpanIt) {
  const std::string folder = viewertest::scratchFolder("midnight");
  LoggingScreen screen(folder, "night");
  const std::vector<LapRow> timed = screen.run(RunScript{fourLaps(10, tenthsOfDay(23, 58, 10))});
  const Viewer v(folder, "night");
  ASSERT_EQ(v.rows(1).size(), 4u);
  const TimeTableRow spanning = v.rows(1)[3];  // the first lap
  EXPECT_EQ(spanning.cells[6].substr(0, 6), "23:59:");
  EXPECT_EQ(spanning.cells[7].substr(0, 6), "00:00:");
  EXPECT_EQ(spanning.cells[1], "1'01''3");
  expectSameLaps(v.rows(1), timed, "night");
}

// Start pressed while driving, at many places around the circle: the segment that leaves the
// first fix is never a crossing the timing screen did not see.
TEST(TimedLapsFlyingStart, EveryHeading) {
  const std::string nmea = fourLaps(10);
  for (long start = 20; start < 620; start += 47) {
    SCOPED_TRACE(start);
    const std::string folder = viewertest::scratchFolder("flying");
    LoggingScreen screen(folder, "run");
    const std::vector<LapRow> timed = screen.run(RunScript{nmea, start});
    const Viewer v(folder, "run");
    expectSameLaps(v.rows(1), timed, "run");
    EXPECT_GE(timed.size(), 3u);
  }
}

// Two runs in one log (append mode), each on its own start line: the second run on a
// smaller circle, started later.
TEST(TimedLapsTwoRuns, EachRunOnItsOwnLine) {
  const std::string folder = viewertest::scratchFolder("two-runs");
  LoggingScreen screen(folder, "day");
  const std::vector<LapRow> first = screen.run(RunScript{fourLaps(10)});
  nmeatest::StreamOptions o;
  o.rateHz = 10;
  o.startTenths = tenthsOfDay(11, 0, 0);
  const std::vector<LapRow> second = screen.run(RunScript{viewertest::circleLaps(60, 6, 40.03).stream(o)});
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 4u);

  const Viewer v(folder, "day");
  const auto rows = v.rows(1);
  ASSERT_EQ(rows.size(), 8u);
  // The table: the second run's laps above the first's, numbered on through the slot.
  std::vector<LapRow> both = second;
  both.insert(both.end(), first.begin(), first.end());
  expectSameLaps(rows, both, "day", {2});
  // Delta against the best lap of the whole table.
  long best = 999999;
  for (const LapRow& r : both)
    best = std::min(best, kartivo::hundredthsToTenths(*kartivo::lapTimeHundredths(r.cells[1])));
  for (const TimeTableRow& r : rows)
    EXPECT_EQ(r.cells[2],
              kartivo::formatLapTime(kartivo::hundredthsToTenths(*kartivo::lapTimeHundredths(r.cells[1])) - best));
  const auto& runs = v.model.detection(1).runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].replayed);
  EXPECT_TRUE(runs[1].replayed);
  EXPECT_EQ(runs[1].firstSample, runs[0].endSample);
  // The shared lines are the last run's.
  EXPECT_EQ(v.model.startLine, runs[1].start);
  EXPECT_EQ(v.model.finishLine, runs[1].start);
}

// A log whose pairs the replay does not give (a line 0.5 m off, as from another program):
// each run is timed on its pairs' planar lines from where the timing screen began testing.
TEST(TimedLapsForeignLog, PairsTheReplayDoesNotGive) {
  const std::string folder = viewertest::scratchFolder("foreign");
  LoggingScreen screen(folder, "run");
  const std::vector<LapRow> timed = screen.run(RunScript{fourLaps(10)});
  std::string log = viewertest::readFile(folder + "run.log.txt");
  const std::size_t at = log.find("ligne depart;");
  ASSERT_NE(at, std::string::npos);
  const std::size_t x = at + std::string("ligne depart;").size();
  const std::size_t end = log.find(';', x);
  const double moved = kartivo::textToDouble(log.substr(x, end - x).c_str()) + 0.5;
  log.replace(x, end - x, kartivo::formatFixed(moved, 6));
  viewertest::writeFile(folder + "foreign.log.txt", log);

  const Viewer v(folder, "foreign");
  const auto& runs = v.model.detection(1).runs;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].replayed);
  const auto rows = v.rows(1);
  ASSERT_EQ(rows.size(), timed.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(*kartivo::lapTimeHundredths(rows[i].cells[1]), *kartivo::lapTimeHundredths(timed[i].cells[1]), 10);
    EXPECT_NEAR(kartivo::textToDouble(rows[i].cells[5].c_str()), kartivo::textToDouble(timed[i].cells[5].c_str()), 2);
  }
}

// A separate finish line whose end A has the start line's X: the lines still differ, so each
// row times start line to finish line, as the timing screen does after Load.
TEST(TimedLapsLoadedLines, LinesSharingOneCoordinateDiffer) {
  const std::string folder = viewertest::scratchFolder("shared-x");
  nmeatest::StreamOptions o;
  o.rateHz = 10;
  const auto planar = [&](double east, double north) {
    const nmeatest::Geo g = nmeatest::toGeo(o, {east, north});
    return geodeticToPlanar(g.latitude, g.longitude, o.altitude);
  };
  TrackLine start, finish;
  start.xA = planar(90, 0).X;
  start.yA = planar(90, 0).Y;
  start.xB = planar(110, 0).X;
  start.yB = planar(110, 0).Y;
  finish.xA = start.xA;  // the same X, another place
  finish.yA = planar(-110, 0).Y;
  finish.xB = planar(-90, 0).X;
  finish.yB = planar(-90, 0).Y;
  viewertest::writeFile(folder + "loaded.resultat.txt", linesRecord(start, finish));

  LoggingScreen screen(folder, "loaded");
  ASSERT_TRUE(screen.presenter().loadResults());
  const std::vector<LapRow> timed = screen.run(RunScript{fourLaps(10), 0});
  ASSERT_GE(timed.size(), 4u);
  for (const LapRow& r : timed) EXPECT_LT(*kartivo::lapTimeHundredths(r.cells[1]), 3500) << r.cells[1];  // half laps

  const Viewer v(folder, "loaded");
  EXPECT_EQ(v.errors, std::vector<std::string>{});
  EXPECT_TRUE(v.model.detection(1).runs.empty());  // no pairs: the results file's lines
  expectSameLaps(v.rows(1), timed, "loaded");
}

// A pause (Stop) of 100.00 s keeps the lap in progress; 100.01 s ends it, and the next lap
// begins at the next start-line crossing.
TEST(TimedLapsGap, HundredSecondsRule) {
  const std::string folder = viewertest::scratchFolder("gap");
  LoggingScreen screen(folder, "run");
  const std::vector<LapRow> timed = screen.run(RunScript{fourLaps(10)});
  ASSERT_EQ(timed.size(), 4u);
  const std::string log = viewertest::readFile(folder + "run.log.txt");

  // The fix records from the middle of lap 2 on, later by `shift` hundredths.
  const auto shifted = [&](long shift) {
    std::string out;
    std::size_t start = 0, fixes = 0;
    for (std::size_t at; (at = log.find("\r\n", start)) != std::string::npos; start = at + 2) {
      const std::string line = log.substr(start, at - start);
      auto record = parseLogRecord(line);
      FixRecord* fix = record ? std::get_if<FixRecord>(&*record) : nullptr;
      if (fix && ++fixes > 900) {
        const long t = ((fix->hour * 60L + fix->minute) * 60 + fix->second) * 100 + fix->hundredths + shift;
        fix->hour = static_cast<int>(t / 360000);
        fix->minute = static_cast<int>(t / 6000 % 60);
        fix->second = static_cast<int>(t / 100 % 60);
        fix->hundredths = static_cast<int>(t % 100);
        out += formatFixRecord(*fix);
      } else {
        out += line + "\r\n";
      }
    }
    return out;
  };

  // The pause falls in the first lap timed (the last row).
  viewertest::writeFile(folder + "kept.log.txt", shifted(10000 - 10));
  const Viewer kept(folder, "kept");
  const auto keptRows = kept.rows(1);
  ASSERT_EQ(keptRows.size(), 4u);
  EXPECT_EQ(*kartivo::lapTimeHundredths(keptRows[3].cells[1]), *kartivo::lapTimeHundredths(timed[3].cells[1]) + 9990);

  viewertest::writeFile(folder + "ended.log.txt", shifted(10000 - 9));
  const Viewer ended(folder, "ended");
  const auto endedRows = ended.rows(1);
  ASSERT_EQ(endedRows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (std::size_t c : {1u, 3u, 4u, 5u}) {
      EXPECT_EQ(keptRows[i].cells[c], timed[i].cells[c]);
      EXPECT_EQ(endedRows[i].cells[c], timed[i].cells[c]);
    }
  }
  // The first lap now begins at the crossing that ended the dropped one.
  EXPECT_EQ(ended.model.firstSlot.lapFirstSample[0], kept.model.firstSlot.lapFirstSample[1]);
  EXPECT_EQ(ended.model.firstSlot.lapFirstSample.size(), 4u);  // and a lap begun at the end
}

}  // namespace

// --- The real kart session, and kartivo-laps' core.

namespace {

const std::string RealSession = KARTIVO_SOURCE_DIR "/../shared/data/sessions/okc-tillotson-plain.nmea";

std::vector<LapRow> lapsRun(const laps::LapsOptions& options) {
  const std::string nmea = viewertest::readFile(RealSession);
  laps::ToolMessages messages({});
  laps::CLapsRun run(options, messages);
  std::string error;
  EXPECT_TRUE(run.begin(error)) << error;
  run.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
  EXPECT_TRUE(run.end(error)) << error;
  return run.presenter().laps.lapTable();
}

// Timed from Start pressed on the circuit (the line placed 20 m on), and on the circuit's own
// line loaded as a track (no line records in the log).
//
// The receiver sends RMC at 25 Hz and GGA at 2.5 Hz: the lap timer takes the speed of every
// RMC step into the lap's highest speed, but records (and logs) a fix only when the GGA
// position changes, so the log holds a tenth of those speeds. The highest speed read from the
// log is then at most the timed one.
void expectSameLapsButMaxSpeed(const std::vector<TimeTableRow>& viewer, const std::vector<LapRow>& timed,
                               const std::string& name) {
  expectSameLaps(viewer, timed, name, {3});
  ASSERT_EQ(viewer.size(), timed.size());
  for (std::size_t i = 0; i < timed.size(); ++i) {
    const double logged = kartivo::textToDouble(viewer[i].cells[3].c_str());
    const double stepped = kartivo::textToDouble(timed[i].cells[3].c_str());
    EXPECT_LE(logged, stepped) << i;
    EXPECT_GE(logged, stepped - 3) << i;
  }
}

TEST(RealSession, OrlandoKartCenter) {
  if (viewertest::readFile(RealSession).empty()) GTEST_SKIP() << "no " << RealSession;
  const std::string folder = viewertest::scratchFolder("okc");

  laps::LapsOptions started;
  started.checkSignal = false;
  started.startAt = {laps::StepTrigger::AtStep, 2000, 0};  // on the circuit, past the pits
  started.logPath = folder + "started.log.txt";
  const std::vector<LapRow> startedLaps = lapsRun(started);
  ASSERT_GE(startedLaps.size(), 10u);
  const Viewer fromStart(folder, "started");
  expectSameLapsButMaxSpeed(fromStart.rows(1), startedLaps, "started");
  ASSERT_EQ(fromStart.model.detection(1).runs.size(), 1u);
  EXPECT_TRUE(fromStart.model.detection(1).runs[0].replayed);

  TrackDefinition track;
  track.start = {28.41270817056385, -81.37973266418031, 28.41273038679321, -81.37957048753776, 30.0};
  ASSERT_TRUE(writeTrackFile(folder + "okc.resultat.txt", track));
  laps::LapsOptions loaded;
  loaded.checkSignal = false;
  loaded.trackPath = folder + "okc.resultat.txt";
  loaded.logPath = folder + "okc.log.txt";
  const std::vector<LapRow> loadedLaps = lapsRun(loaded);
  ASSERT_EQ(loadedLaps.size(), 11u);
  const Viewer fromTrack(folder, "okc");
  EXPECT_EQ(fromTrack.errors, std::vector<std::string>{});
  expectSameLapsButMaxSpeed(fromTrack.rows(1), loadedLaps, "okc");
}

}  // namespace

// A position that jumps back across the start line in the middle of a lap splits no lap in
// the viewer either: a log without pairs, timed on the results file's line, and the same log
// with the pair the timing screen wrote, replayed.
TEST(TimedLapsJumpBack, CrossingAgainstTheDirectionEndsNoLap) {
  CLapTimer placed;
  placed.reset();
  placed.start();
  for (const TimingSample& s : timingtest::jumpBackRun(3, false)) placed.record(s, false);
  std::string log;
  for (const TimingSample& s : timingtest::jumpBackRun(3, true)) {
    FixRecord f;
    f.latitude = s.latitude;
    f.longitude = s.longitude;
    f.altitude = s.altitude;
    const ClockTime t = splitTimeOfDay(s.timeOfDay);
    f.hour = t.hour;
    f.minute = t.minute;
    f.second = t.second;
    f.hundredths = t.hundredths;
    f.x = s.planar.X;
    f.y = s.planar.Y;
    f.speedKmh = s.speedKmh;
    log += formatFixRecord(f);
  }
  for (const bool withPair : {false, true}) {
    SCOPED_TRACE(withPair ? "replayed run" : "results file's line");
    std::string text = log;
    if (withPair) {
      // The pair follows the fix that placed the line, the first more than 20 m away.
      std::size_t at = 0;
      for (int fixes = 0; fixes < 12; ++fixes) at = text.find("\r\n", at) + 2;
      text.insert(at, formatLineRecords(placed.startLine(), LineKind::Start));
    }
    RecordingSlot slot;
    parseRecording(text, slot);
    const LapDetection found = findLaps(slot, LapLines{placed.startLine(), placed.startLine(), placed.lineDefinition(), {}}, false);
    EXPECT_EQ(found.runs.size(), withPair ? 1u : 0u);
    std::vector<std::string> times;
    for (const FoundLap& lap : found.laps) times.push_back(lap.row.cells[1]);
    EXPECT_EQ(times, (std::vector<std::string>{"31''4", "31''4", "31''4"}));
  }
}
