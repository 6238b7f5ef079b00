// The viewer's data as the screen will show it: the time table and its Delta cells, the lap
// boxes and lap indexes, the two slots (a copy, a missing recording), the shared lines,
// section lines, and the series available.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/numtext.h"
#include "timing/lap_time.h"
#include "viewer_rig.h"

namespace {

using viewertest::halfLaps;
using viewertest::LoggingScreen;
using viewertest::RunScript;
using viewertest::Viewer;

// Every half lap is driven at the speed of the next one, so the speed changes only on the
// far side of the circle; the first lap is not timed (the line is placed 20 m after Start).
// Crossings fall between two tenths.
std::string lapsOf(const std::vector<double>& halves, int rate = 10) {
  nmeatest::StreamOptions o;
  o.rateHz = rate;
  return halfLaps(halves).stream(o);
}

// Laps of 95.2, 93.8 and 94.4 s.
const std::vector<double> ThreeLaps = {30.055, 47.6, 47.6, 47.6, 47.6, 46.2, 46.2, 48.2, 48.2};

std::vector<std::string> column(const std::vector<TimeTableRow>& rows, std::size_t cell) {
  std::vector<std::string> v;
  for (const TimeTableRow& r : rows) v.push_back(r.cells[cell]);
  return v;
}

TEST(TimeTable, OneRecording) {
  const std::string folder = viewertest::scratchFolder("table");
  LoggingScreen screen(folder, "genets");
  screen.run(RunScript{lapsOf(ThreeLaps)});
  const Viewer v(folder, "genets");
  EXPECT_EQ(column(v.model.timeTable, 0), (std::vector<std::string>{"3-genets", "2-genets", "1-genets"}));
  EXPECT_EQ(column(v.model.timeTable, 1), (std::vector<std::string>{"1'34''4", "1'33''8", "1'35''2"}));
  EXPECT_EQ(column(v.model.timeTable, 2), (std::vector<std::string>{"0''6", "0''0", "1''4"}));
  EXPECT_EQ(v.model.bestLapTenths, 938);
  EXPECT_EQ(v.model.lapBox1, (std::vector<std::string>{"1 - 1'35''2", "2 - 1'33''8", "3 - 1'34''4"}));
  EXPECT_EQ(v.model.lapIndex1, 0);
  EXPECT_EQ(v.model.lapIndex2, 0);
  // One line: each lap begins where the previous one ended.
  const RecordingSlot& s = v.model.firstSlot;
  ASSERT_EQ(s.lapFirstSample.size(), 4u);  // and a lap begun at the end
  for (std::size_t k = 0; k + 1 < s.lapFirstSample.size(); ++k)
    EXPECT_EQ(s.lapFirstSample[k + 1], s.lapLastSample[k] - 1);
}

TEST(TimeTable, LapTimeTexts) {
  const std::string folder = viewertest::scratchFolder("texts");
  LoggingScreen screen(folder, "r");
  // Laps of 58.9, 59.0 and 83.4 s.
  screen.run(RunScript{lapsOf({30.055, 29.4, 29.4, 29.5, 29.5, 29.5, 29.5, 53.9, 53.9})});
  const Viewer v(folder, "r");
  EXPECT_EQ(v.model.firstSlot.lapTimeText, (std::vector<std::string>{"58''9", "0'59''0", "1'23''4"}));
  EXPECT_EQ(v.model.lapBox1, (std::vector<std::string>{"1 - 58''9", "2 - 0'59''0", "3 - 1'23''4"}));
  EXPECT_EQ(column(v.model.timeTable, 2), (std::vector<std::string>{"24''5", "0''1", "0''0"}));
}

TEST(TimeTable, DeltaCells) {
  const struct {
    const char* time;
    long best;
    const char* delta;
  } cases[] = {
      {"1'35''2", 938, "1''4"}, {"2'00''0", 590, "1'01''0"}, {"1'58''9", 590, "0'59''9"},
      {"58''9", 0, "58''9"},    {"0''0", 0, "0''0"},         {"-", 0, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    LapRow timed;
    timed.cells = {"7", c.time, "x", "120", "90", "1300", "10:00:00:00", "10:01:00:00"};
    timed.lap = lapResultOf(timed.cells);  // the lap as a results file would give it
    std::vector<TimeTableRow> rows{timeTableRow(2, 4, "genets", timed)};
    EXPECT_EQ(rows[0].cells[0], "4-genets");
    EXPECT_EQ(rows[0].cells[2], "");
    fillDeltaColumn(rows, c.best);
    EXPECT_EQ(rows[0].cells[2], c.delta);
    EXPECT_EQ(rows[0].cells[3], "120");
  }
}

// The same recording in both boxes: one set of rows, slot 2 a copy of slot 1, also after
// the laps change (section lines).
TEST(Slots, SameRecordingInBothBoxes) {
  const std::string folder = viewertest::scratchFolder("same");
  LoggingScreen screen(folder, "genets");
  screen.run(RunScript{lapsOf(ThreeLaps)});
  Viewer v(folder, "genets", "genets");
  EXPECT_FALSE(v.model.secondSlotHoldsOwnRecording());
  EXPECT_EQ(v.model.timeTable.size(), 3u);
  EXPECT_EQ(v.model.lapBox2, v.model.lapBox1);
  EXPECT_EQ(v.model.secondSlot, v.model.firstSlot);
  const std::vector<std::uint32_t> lapDistances = v.model.firstSlot.lapDistance;

  // Section lines a quarter and three quarters of a lap after the first lap's start.
  CViewerModel& m = v.model;
  const auto lineAt = [&](std::size_t n) {
    return makeTimingLine({m.firstSlot.x[n], m.firstSlot.y[n]}, {m.firstSlot.x[n + 1], m.firstSlot.y[n + 1]});
  };
  const std::size_t first = m.firstSlot.lapFirstSample[0], last = m.firstSlot.lapLastSample[0];
  m.startLine = lineAt(first + (last - first) / 4);
  m.finishLine = lineAt(first + 3 * (last - first) / 4);
  m.sectionLines = true;
  m.recomputeLaps();
  ASSERT_GE(m.firstSlot.lapCount(), 3);
  EXPECT_EQ(m.timeTable.size(), static_cast<std::size_t>(m.firstSlot.lapCount()));
  EXPECT_NE(m.firstSlot.lapDistance, lapDistances);
  for (std::uint32_t d : m.firstSlot.lapDistance) EXPECT_NEAR(d, 314, 10);  // half of the 628 m circle
  EXPECT_EQ(m.secondSlot, m.firstSlot);
  EXPECT_EQ(m.lapBox2, m.lapBox1);
}

TEST(Slots, TwoRecordings) {
  const std::string folder = viewertest::scratchFolder("two");
  LoggingScreen first(folder, "morning");
  const std::vector<LapRow> morning = first.run(RunScript{lapsOf(ThreeLaps)});
  LoggingScreen second(folder, "evening");
  nmeatest::StreamOptions o;
  o.rateHz = 10;
  o.latitude = 47.001;  // 110 m further north: another start line
  const std::vector<LapRow> evening = second.run(RunScript{nmeatest::fourLapRun().stream(o)});

  const Viewer v(folder, "morning", "evening");
  EXPECT_EQ(v.errors, std::vector<std::string>{});
  // Slot 2's rows above slot 1's.
  ASSERT_EQ(v.model.timeTable.size(), 7u);
  EXPECT_EQ(column(v.model.timeTable, 0), (std::vector<std::string>{"4-evening", "3-evening", "2-evening", "1-evening",
                                                                    "3-morning", "2-morning", "1-morning"}));
  viewertest::expectSameLaps(v.rows(1), morning, "morning", {2});
  viewertest::expectSameLaps(v.rows(2), evening, "evening", {2});
  // Delta against the best of both.
  EXPECT_EQ(v.model.bestLapTenths, 586);
  EXPECT_EQ(v.model.timeTable[0].cells[2], "0''0");
  // The shared lines are slot 1's, whatever slot 2's log holds.
  EXPECT_EQ(v.model.startLine, v.model.detection(1).runs.back().start);
  EXPECT_NE(v.model.startLine, v.model.detection(2).runs.back().start);
  EXPECT_EQ(v.model.lapBox2.size(), 4u);
  EXPECT_TRUE(v.model.lapsChosen());
}

// A second recording that is missing, or has no completed lap: its lap index is -1 and no
// lap of it is usable.
// Two recordings made on circuits 500 km apart would share one frame as two dots: the
// viewer says that the circuits differ, and times both.
TEST(Slots, RecordingsOnCircuitsFarApartAreSaid) {
  const std::string folder = viewertest::scratchFolder("far");
  LoggingScreen first(folder, "genets");
  first.run(RunScript{lapsOf(ThreeLaps)});
  LoggingScreen second(folder, "far");
  nmeatest::StreamOptions o;
  o.rateHz = 10;
  o.latitude = 47 + 4.5;  // 500 km further north
  second.run(RunScript{nmeatest::fourLapRun().stream(o)});

  for (bool french : {false, true}) {
    const Viewer v(folder, "genets", "far", french);
    ASSERT_EQ(v.errors.size(), 1u);
    const std::string said = french ? "Erreur: genets et far n'ont pas été enregistrés sur le même circuit (à "
                                    : "Error: genets and far were not recorded on the same circuit (";
    ASSERT_EQ(v.errors[0].substr(0, said.size()), said);
    // The gap in the plane the track view draws.
    const long km = std::atol(v.errors[0].c_str() + said.size());
    EXPECT_GT(km, 300);
    EXPECT_LT(km, 600);
    EXPECT_EQ(v.model.timeTable.size(), 7u);
  }
  // The same recording in both boxes, or one alone, says nothing of the kind.
  EXPECT_EQ(Viewer(folder, "far", "far").errors, std::vector<std::string>{});
}

TEST(Slots, SecondRecordingWithoutLaps) {
  const std::string folder = viewertest::scratchFolder("missing");
  LoggingScreen screen(folder, "genets");
  screen.run(RunScript{lapsOf(ThreeLaps)});
  viewertest::writeFile(folder + "short.log.txt",
                        "47.000000;1.500000;100.000000;10:00:00:00;4355000.0;114033.0;0.0\r\n");
  viewertest::writeFile(folder + "empty.log.txt", "");
  viewertest::writeFile(folder + "linesOnly.log.txt", "?;?;?;ligne depart;1;2;0\r\n?;?;?;ligne depart;3;4;0\r\n");
  for (const char* second : {"absent", "short", "empty", "linesOnly"}) {
    SCOPED_TRACE(second);
    const Viewer v(folder, "genets", second);
    const std::string name = second;
    // A log without any fix record is named as such.
    EXPECT_EQ(v.errors, name == "absent" ? std::vector<std::string>{"Error: No result file: " + folder +
                                                                    "absent.log.txt: No such file or directory"}
                        : name == "short"
                            ? std::vector<std::string>{}
                            : std::vector<std::string>{"Error: " + folder + name + ".log.txt: no fix record"});
    EXPECT_EQ(v.model.timeTable.size(), 3u);
    EXPECT_EQ(v.model.secondSlot.lapCount(), 0);
    EXPECT_EQ(v.model.lapIndex1, 0);
    EXPECT_EQ(v.model.lapIndex2, -1);
    EXPECT_FALSE(v.model.secondSlot.designatesLap(v.model.lapIndex2));
    EXPECT_FALSE(v.model.lapsChosen());
    EXPECT_EQ(v.model.lapBox2, std::vector<std::string>{});
  }
}

TEST(Slots, NothingToRead) {
  const std::string folder = viewertest::scratchFolder("nothing");
  // The missing log is told once, named with the reason; no results file is blamed.
  const Viewer english(folder, "none");
  EXPECT_EQ(english.errors,
            (std::vector<std::string>{"Error: No result file: " + folder + "none.log.txt: No such file or directory"}));
  const Viewer french(folder, "none", "", true);
  ASSERT_EQ(french.errors.size(), 1u);
  EXPECT_EQ(french.errors[0].rfind("Erreur: Pas de fichier résultat : " + folder + "none.log.txt : ", 0), 0u)
      << french.errors[0];
  EXPECT_TRUE(french.model.timeTable.empty());
  EXPECT_EQ(french.model.firstSlot.sampleCount(), 0u);
  EXPECT_EQ(french.model.lapIndex1, -1);
  EXPECT_EQ(french.model.bestLapTenths, CViewerModel::NoBestLap);
  EXPECT_TRUE(french.model.startLine.isUndefined());
  for (std::int32_t a : french.model.seriesAvailable) EXPECT_EQ(a, CViewerModel::NoValues);

  // A log without line records and no results file: read, but no line and no lap.
  viewertest::writeFile(folder + "bare.log.txt",
                        "47.000000;1.500000;100.000000;10:00:00:00;4355000.0;114033.0;0.0\r\n"
                        "47.000100;1.500000;100.000000;10:00:00:10;4355010.0;114033.0;0.0\r\n");
  const Viewer bare(folder, "bare");
  EXPECT_EQ(bare.errors, std::vector<std::string>{"Error: No result file: " + folder +
                                                  "bare.resultat.txt: No such file or directory"});
  EXPECT_EQ(bare.model.firstSlot.sampleCount(), 2u);
  EXPECT_TRUE(bare.model.timeTable.empty());
}

// A log without line records takes its lines from the results file; a line 1 there that is
// cut, NaN, text or all zeros times nothing and is said, naming the file.
TEST(Recordings, ResultsLine1ThatTimesNothingIsSaid) {
  const std::string folder = viewertest::scratchFolder("badline1");
  const std::string log = lapsOf(ThreeLaps);
  const struct {
    const char* label;
    std::string line1;
    const char* error;  // after the path
  } cases[] = {
      {"cut after X;Y", "4355000.5;114033.25", ": the first line is not the eight numbers of the timing lines"},
      {"NaN", "nan;nan;nan;nan;nan;nan;nan;nan", ": the first line is not the eight numbers of the timing lines"},
      {"text", "start;line;here", ": the first line is not the eight numbers of the timing lines"},
      {"zeros", "0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000", ": no timing line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    viewertest::writeFile(folder + "run.log.txt", "");
    LoggingScreen screen(folder, "run");
    screen.run(RunScript{log});
    // The log keeps its fixes but not its line records: the results file is all there is.
    std::string fixesOnly;
    {
      std::ifstream in(folder + "run.log.txt", std::ios::binary);
      std::string line;
      while (std::getline(in, line))
        if (line.find("ligne") == std::string::npos) fixesOnly += line + "\n";
    }
    viewertest::writeFile(folder + "run.log.txt", fixesOnly);
    viewertest::writeFile(folder + "run.resultat.txt", c.line1 + "\r\n");
    const Viewer v(folder, "run");
    EXPECT_EQ(v.errors, std::vector<std::string>{"Error: " + folder + "run.resultat.txt" + c.error});
    EXPECT_TRUE(v.model.timeTable.empty());
    EXPECT_TRUE(v.model.startLine.isUndefined());
    EXPECT_GT(v.model.firstSlot.sampleCount(), 100u);
  }
}

// A log that holds no fix record (empty, binary) is named as such, and no results file is
// blamed; a FIFO or a folder in a log's or a results file's place is named and never read.
TEST(Recordings, UnreadableOrEmptyLogsAreNamed) {
  const std::string folder = viewertest::scratchFolder("unreadable");
  viewertest::writeFile(folder + "empty.log.txt", "");
  viewertest::writeFile(folder + "binary.log.txt", std::string("\x7f" "ELF\x02\x01\x00\xff\xfe;\x00\r\n\x01", 14));
  ASSERT_EQ(::mkfifo((folder + "fifo.log.txt").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((folder + "dir.log.txt").c_str(), 0700), 0);
  viewertest::writeFile(folder + "lines.log.txt",
                        "47.000000;1.500000;100.000000;10:00:00:00;4355000.0;114033.0;0.0\r\n");
  ASSERT_EQ(::mkfifo((folder + "lines.resultat.txt").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool french;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"empty", false, {"Error: " + folder + "empty.log.txt: no fix record"}},
      {"empty", true, {"Erreur: " + folder + "empty.log.txt : aucun point enregistré"}},
      {"binary", false, {"Error: " + folder + "binary.log.txt: no fix record"}},
      {"fifo", false, {"Error: " + folder + "fifo.log.txt: not a regular file"}},
      {"dir", false, {"Error: " + folder + "dir.log.txt: not a regular file"}},
      {"lines", false, {"Error: " + folder + "lines.resultat.txt: not a regular file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Viewer v(folder, c.name, "", c.french);
    EXPECT_EQ(v.errors, c.errors);
  }
}

// A lap of 0 tenths (two crossings within 5 hundredths) shows "-" as its average speed.
TEST(TimeTable, LapOfZeroTenths) {
  const std::string folder = viewertest::scratchFolder("zero");
  nmeatest::StreamOptions o;
  TrackDefinition track;
  const nmeatest::Geo a = nmeatest::toGeo(o, {0, -10}), b = nmeatest::toGeo(o, {0, 10});
  track.start = {a.latitude, a.longitude, b.latitude, b.longitude, o.altitude};
  viewertest::writeFile(folder + "zig.resultat.txt", trackFileLine(track));
  std::string log;
  // Across the line eastwards, round its north end and across it again at the same time of day.
  struct Fix {
    double east, north;
    int hundredths;
  };
  const Fix fixes[] = {{-5, 0, 0}, {-5, 0, 10}, {0.3, 0, 20}, {0.3, 30, 20}, {-5, 30, 20}, {-5, 0, 20}, {0.3, 0, 20}};
  for (const Fix& f : fixes) {
    const nmeatest::Geo g = nmeatest::toGeo(o, {f.east, f.north});
    FixRecord r;
    r.latitude = g.latitude;
    r.longitude = g.longitude;
    r.altitude = o.altitude;
    r.hour = 10;
    r.hundredths = f.hundredths;
    const PlanarPosition p = geodeticToPlanar(g.latitude, g.longitude, o.altitude);
    r.x = p.X;
    r.y = p.Y;
    r.speedKmh = 30;
    log += formatFixRecord(r);
  }
  viewertest::writeFile(folder + "zig.log.txt", log);
  const Viewer v(folder, "zig");
  ASSERT_EQ(v.model.timeTable.size(), 1u);
  EXPECT_EQ(v.model.timeTable[0].cells[1], "0''0");
  EXPECT_EQ(v.model.timeTable[0].cells[4], "-");
  EXPECT_EQ(v.model.timeTable[0].cells[2], "0''0");
  EXPECT_EQ(v.model.firstSlot.lapFirstSample, (std::vector<std::uint32_t>{1, 5}));
  EXPECT_EQ(v.model.firstSlot.lapLastSample, (std::vector<std::uint32_t>{6}));
}

TEST(Series, AvailableAndLapMaxima) {
  const std::string folder = viewertest::scratchFolder("series");
  LoggingScreen screen(folder, "obd");
  RunScript script{lapsOf(ThreeLaps)};
  script.beforeStep = [&](long step) {
    // Coolant rising with time, engine speed from step 100 on.
    screen.obd.pairs = {{5, 40.0 + step * 0.01}};
    if (step >= 100) screen.obd.pairs.push_back({12, 3000.0 + (step % 50)});
  };
  screen.run(script);
  const Viewer v(folder, "obd");
  const CViewerModel& m = v.model;
  for (int k = 0; k < SeriesCount; ++k) {
    SCOPED_TRACE(k);
    const bool drawn = k == GpsSpeedSeries || k == 5 || k == EngineSpeedSeries || k == EngagedGearSeries;
    EXPECT_EQ(m.seriesAvailable[static_cast<std::size_t>(k)], drawn ? CViewerModel::Drawn : CViewerModel::NoValues);
  }
  // Series 12 begins at the 100th sample: 99 empty texts before it.
  EXPECT_EQ(m.firstSlot.seriesText[EngineSpeedSeries][98], "");
  EXPECT_EQ(m.firstSlot.seriesText[EngineSpeedSeries][99], "3000.00");
  // Maxima over the samples strictly inside each lap.
  const RecordingSlot& s = m.firstSlot;
  ASSERT_EQ(s.lapCount(), 3);
  for (int lap = 0; lap < 3; ++lap) {
    SCOPED_TRACE(lap);
    const std::size_t last = s.lapLastSample[static_cast<std::size_t>(lap)];
    EXPECT_EQ(s.lapMaximum[5][static_cast<std::size_t>(lap)],
              static_cast<std::uint32_t>(std::trunc(s.seriesValue[5][last - 1] + 0.5)));
    EXPECT_EQ(s.lapMaximum[EngineSpeedSeries][static_cast<std::size_t>(lap)], 3049u);
    EXPECT_EQ(s.lapMaximum[EngagedGearSeries][static_cast<std::size_t>(lap)], 6u);
    EXPECT_EQ(s.lapMaximum[GpsSpeedSeries][static_cast<std::size_t>(lap)],
              static_cast<std::uint32_t>(
                  kartivo::textToDouble(m.timeTable[2 - static_cast<std::size_t>(lap)].cells[3].c_str())));
    EXPECT_EQ(s.lapMaximum[7][static_cast<std::size_t>(lap)], 0u);
  }
}

}  // namespace
