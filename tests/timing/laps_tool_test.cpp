// kartivo-laps: the program on generated sessions, its options and errors, and its core on
// real and simulated sessions.
#include <gtest/gtest.h>

#include <tuple>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "common/numtext.h"
#include "common/text_records.h"
#include "gps/fix_queue.h"
#include "laps_run.h"
#include "nmea_stream.h"
#include "timing/lap_time.h"
#include "timing_rig.h"
#include "track/splits_file.h"
#include "track/track_file.h"

#include "gpssim/simulator.h"
#include "support/nmea_sentence.h"
#include "support/tool_run.h"

namespace {

using timingtest::crlfLines;
using timingtest::readFile;
using timingtest::split;

using ToolResult = testsupport::ToolRun;

ToolResult runTool(const std::string& arguments) {
  return testsupport::runShell(std::string(KARTIVO_BINARY_DIR) + "/tools/kartivo-laps/kartivo-laps " + arguments);
}

std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = out.find('\n', start)) != std::string::npos; start = at + 1)
    lines.push_back(out.substr(start, at - start));
  return lines;
}

std::vector<std::string> lapTimes(const std::vector<std::string>& rows) {
  std::vector<std::string> times;
  for (const std::string& row : rows) times.push_back(split(row)[1]);
  return times;
}

class LapsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = timingtest::scratchFolder("tool");
    session = folder + "session.nmea";
    nmeatest::StreamOptions o;
    o.rateHz = 10;
    timingtest::writeFile(session, nmeatest::fourLapRun().stream(o));
  }
  std::string folder, session;
};

TEST_F(LapsTool, PrintsTheLapTableNewestFirst) {
  const ToolResult r = runTool(session);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto rows = outputLines(r.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(lapTimes(rows), (std::vector<std::string>{"58''6", "1'02''0", "1'00''2", "1'01''3"}));
  const auto first = split(rows[0]);
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(first[0], "4");
  EXPECT_EQ(first[2], "0''0");
  EXPECT_EQ(first[6], "10:04:03:57");
  EXPECT_EQ(first[7], "10:05:02:16");

  const ToolResult csv = runTool("--csv " + session);
  ASSERT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out, "#;Time;Delta;MaxSp;AvrSp;Distance;Start;Finish\n" + r.out);

  // Start pressed by time of day: the same run.
  EXPECT_EQ(runTool("--start-at 10:00:00 " + session).out, r.out);
  EXPECT_EQ(runTool("--start-at=1 " + session).out, r.out);
  // Start pressed later, on the second lap: one lap fewer.
  const ToolResult later = runTool("--start-at 01:00:00 --start-at 10:01:05 " + session);
  ASSERT_EQ(later.status, 0);
  EXPECT_EQ(outputLines(later.out).size(), 3u);
}

TEST_F(LapsTool, SeparateFinishLine) {
  const ToolResult r = runTool("--finish-at 301 " + session);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = outputLines(r.out);
  ASSERT_EQ(rows.size(), 5u);
  // Start line to the finish line near the far side: just under half a lap each.
  EXPECT_EQ(split(rows[4])[1], "30''0");  // 29.9 / 30 of the 30.055 s half lap
  // Pressed before any fix lies 20 m behind: pressed again until one does.
  const ToolResult early = runTool("--finish-at 2 " + session);
  ASSERT_EQ(early.status, 0);
  EXPECT_NE(early.err.find("no finishing line yet"), std::string::npos) << early.err;
  EXPECT_NE(early.err.find("finishing line placed"), std::string::npos) << early.err;
}

TEST_F(LapsTool, WritesTheLogAndTheResults) {
  const std::string log = folder + "run.log.txt", results = folder + "run.resultat.txt";
  timingtest::writeFile(log, "old record\r\n");
  const ToolResult r = runTool("--log " + log + " --results " + results + " " + session);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto records = crlfLines(readFile(log));
  ASSERT_GT(records.size(), 3000u);
  EXPECT_NE(records[0], "old record");  // a new log
  EXPECT_EQ(split(records[0]).size(), 7u);
  const auto lines = crlfLines(readFile(results));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(split(lines[0]).size(), 20u);  // the planar lines and where they lie on the Earth

  // The results as a track: the laps come back, and new ones follow them. The session starts
  // on the saved line, so its first fix starts a lap at once: five new laps.
  const ToolResult again = runTool("--track " + results + " " + session);
  ASSERT_EQ(again.status, 0) << again.err;
  const auto rows = outputLines(again.out);
  ASSERT_EQ(rows.size(), 4u + 5u);
  EXPECT_EQ(split(rows[0])[0], "9");
  EXPECT_EQ(split(rows[4])[0], "5");
  EXPECT_EQ(split(rows[4])[1], "1'00''1");
  EXPECT_EQ(split(rows[4])[6], "10:00:00:00");
  EXPECT_EQ(split(rows[5])[0], "4");
  EXPECT_EQ(split(rows[5])[2], "0''0");
}

TEST_F(LapsTool, ClearErrors) {
  const struct {
    const char* label;
    std::string arguments;
    const char* message;
  } cases[] = {
      {"no session", "", "no session file"},
      {"unknown option", "--fast " + session, "unknown option --fast"},
      {"missing value", session + " --track", "needs a value"},
      {"bad step", "--start-at 0 " + session, "bad value for --start-at"},
      {"bad time", "--finish-at 25:00:00 " + session, "bad value for --finish-at"},
      {"value on a flag", "--csv=1 " + session, "takes no value"},
      {"two sessions", session + " " + session, "one session file only"},
      {"unreadable session", folder + "none.nmea", "cannot open"},
      {"unreadable track", "--track " + folder + "none.txt " + session, "cannot read"},
      {"track is a folder", "--track " + folder + " " + session, "cannot read"},
      {"session is a folder", folder, "cannot read"},
      {"NaN track", "--track " + folder + "nan.resultat.txt " + session,
       "nan.resultat.txt: the first line is not the eight numbers of the timing lines"},
  };
  timingtest::writeFile(folder + "nan.resultat.txt", "nan;nan;nan;nan;nan;nan;nan;nan\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolResult r = runTool(c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const ToolResult late = runTool("--start-at 99999 " + session);
  EXPECT_EQ(late.status, 0);
  EXPECT_EQ(late.out, "");
  EXPECT_NE(late.err.find("Start never pressed: the session has 3278 RMC steps"), std::string::npos) << late.err;
  const ToolResult help = runTool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: kartivo-laps [options] SESSION.nmea"), std::string::npos);
  const ToolResult unwritable = runTool("--results " + folder + "missing/r.txt " + session);
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
  EXPECT_EQ(outputLines(unwritable.out).size(), 4u);
  // A log on a full card: the laps are still timed, and the exit status tells.
  const ToolResult full = runTool("--log /dev/full " + session);
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write every record to /dev/full"), std::string::npos) << full.err;
  EXPECT_EQ(outputLines(full.out).size(), 4u);
}

// Each sentence of `stream` with field `field` of the `type` sentences set to `value`, and
// its checksum made again.
std::string withField(const std::string& stream, const std::string& type, std::size_t field, const std::string& value) {
  std::string out;
  for (std::size_t start = 0, end; start < stream.size(); start = end + 2) {
    end = stream.find("\r\n", start);
    if (end == std::string::npos) end = stream.size();
    std::string sentence = stream.substr(start, end - start);
    const std::size_t star = sentence.find('*');
    if (sentence.rfind("$" + type + ",", 0) == 0 && star != std::string::npos) {
      std::vector<std::string> fields = split(sentence.substr(1, star - 1), ',');
      if (field < fields.size()) fields[field] = value;
      std::string body;
      for (std::size_t i = 0; i < fields.size(); ++i) body += (i ? "," : "") + fields[i];
      sentence = "$" + body + "*" + testsupport::nmeaChecksum(body);
    }
    out += sentence + "\r\n";
  }
  return out;
}

// What the tool used to leave unsaid: a track whose line is all zeros times nothing, a
// save that leaves rows out, standard output that takes nothing.
TEST_F(LapsTool, SaysWhatItCouldNotDo) {
  const std::string zeros = folder + "zeros.resultat.txt", empty = folder + "empty.resultat.txt";
  timingtest::writeFile(zeros, "0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000\r\n");
  timingtest::writeFile(empty, "");
  for (const std::string& track : {zeros, empty}) {
    SCOPED_TRACE(track);
    const ToolResult r = runTool("--track " + track + " " + session);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("kartivo-laps: " + track + " has no usable line"), std::string::npos) << r.err;
  }

  // A speed far beyond any car's (a damaged RMC) makes no fix, so nothing is timed; an
  // altitude beyond the Earth's the same.
  for (const auto& [sentence, field, value] :
       {std::tuple{"GPRMC", 7, "1e300"}, std::tuple{"GPRMC", 7, "4e18"}, std::tuple{"GPGGA", 9, "1e150"}}) {
    SCOPED_TRACE(value);
    const std::string huge = folder + "huge.nmea";
    timingtest::writeFile(huge, withField(readFile(session), sentence, field, value));
    const ToolResult refused = runTool(huge);
    EXPECT_EQ(refused.status, 0) << refused.err;
    EXPECT_TRUE(outputLines(refused.out).empty()) << refused.out;
  }

  const std::string command = std::string(KARTIVO_BINARY_DIR) + "/tools/kartivo-laps/kartivo-laps " + session +
                              " >/dev/full 2>" + folder + "full-err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(readFile(folder + "full-err"), "kartivo-laps: cannot write to standard output: No space left on device\n");
}

TEST(LapsTriggers, Parse) {
  laps::StepTrigger t;
  EXPECT_TRUE(laps::parseTrigger("12", t));
  EXPECT_EQ(t.kind, laps::StepTrigger::AtStep);
  EXPECT_EQ(t.step, 12);
  EXPECT_TRUE(laps::parseTrigger("17:02:30", t));
  EXPECT_EQ(t.kind, laps::StepTrigger::AtTime);
  EXPECT_EQ(t.timeHundredths, 17u * 360000 + 2 * 6000 + 30 * 100);
  for (const char* bad : {"", "0", "-3", "1.5", "12:3:00", "24:00:00", "10:60:00", "x", "9999999999999"})
    EXPECT_FALSE(laps::parseTrigger(bad, t)) << bad;
}

// A kart's 12 minutes on a 1 km circuit, timed on the circuit's own start line.
TEST(LapsRealSession, OrlandoKartCenter) {
  const std::string path = KARTIVO_SOURCE_DIR "/../shared/data/sessions/okc-tillotson-plain.nmea";
  kartivo::TextLineReader reader;
  if (!reader.open(path)) GTEST_SKIP() << "no " << path;
  // The line's altitude: the mean of the session's GGA altitudes.
  std::vector<double> altitudes;
  for (std::string line; reader.readLine(line) || !line.empty();) {
    const std::size_t at = line.find("$GPGGA,");
    if (at == std::string::npos) continue;
    const auto f = split(line.substr(at), ',');
    if (f.size() > 9 && !f[9].empty()) altitudes.push_back(kartivo::textToDouble(f[9].c_str()));
  }
  ASSERT_GT(altitudes.size(), 1000u);
  const double altitude =
      std::accumulate(altitudes.begin(), altitudes.end(), 0.0) / static_cast<double>(altitudes.size());

  const std::string folder = timingtest::scratchFolder("okc");
  TrackDefinition track;
  track.start = {28.41270817056385, -81.37973266418031, 28.41273038679321, -81.37957048753776, altitude};
  ASSERT_TRUE(writeTrackFile(folder + "okc.resultat.txt", track));

  // The program, as a user runs it.
  const ToolResult r = runTool("--no-check-signal --track " + folder + "okc.resultat.txt " + path);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = outputLines(r.out);
  ASSERT_EQ(rows.size(), 11u) << r.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    const auto cells = split(rows[i]);
    EXPECT_EQ(cells[0], std::to_string(11 - i));
    const double seconds = static_cast<double>(*kartivo::lapTimeHundredths(cells[1])) / 100;
    EXPECT_GE(seconds, 55.0);
    EXPECT_LE(seconds, 57.5);
    // About 1 km driven on the ground, at about 65 km/h. GGA comes at 2.3 Hz only, but every
    // RMC (21 Hz) carries the position: chords of under 1 m, no corner cut (the GGA
    // positions alone read 985-993 m).
    EXPECT_GE(kartivo::textToDouble(cells[5].c_str()), 990.0);
    EXPECT_LE(kartivo::textToDouble(cells[5].c_str()), 1010.0);
    EXPECT_NEAR(kartivo::textToDouble(cells[4].c_str()), kartivo::textToDouble(cells[5].c_str()) / seconds * 3.6, 1.0);
  }
  // The receiver sends no GSA: its satellites in use come from GGA (7 or 8 during the laps),
  // so the signal check passes and times the very same laps.
  EXPECT_EQ(runTool("--track " + folder + "okc.resultat.txt " + path).out, r.out);
  // To the hundredth and with each lap's bound: the same laps, each time rounding to its
  // tenths text, every bound within what a kart at 65 km/h and HDOP 0.9 to 1.2 allows.
  const ToolResult h = runTool("--no-check-signal --hundredths --uncertainty --csv --track " + folder +
                               "okc.resultat.txt " + path);
  ASSERT_EQ(h.status, 0) << h.err;
  const auto precise = outputLines(h.out);
  ASSERT_EQ(precise.size(), rows.size() + 1);
  EXPECT_EQ(precise[0], "#;Time;Delta;MaxSp;AvrSp;Distance;Start;Finish;+/-");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(precise[i + 1]);
    const auto cells = split(precise[i + 1]);
    const auto tenths = split(rows[i]);
    ASSERT_EQ(cells.size(), 9u);
    ASSERT_EQ(cells[1].size(), 6u);  // 55''39
    const long hundredths = std::stol(cells[1].substr(0, 2)) * 100 + std::stol(cells[1].substr(4));
    EXPECT_EQ(kartivo::formatLapTime(kartivo::hundredthsToTenths(hundredths)), tenths[1]);
    EXPECT_EQ(std::vector<std::string>(cells.begin() + 3, cells.begin() + 8),
              std::vector<std::string>(tenths.begin() + 3, tenths.end()));
    EXPECT_GE(cells[8], "+/-0.08");
    EXPECT_LE(cells[8], "+/-0.15");
  }
}

// The simulator's bundled session on its bundled track file, against its crossing report.
// The session begins just past the start line, so the timing screen starts timing at the
// first crossing the kart drives through (the report's crossing 1): one lap fewer.
TEST(LapsSimulatedSession, BundledGenetsSession) {
  const std::string samples = KARTIVO_SOURCE_DIR "/samples/";
  const std::string report = readFile(samples + "genets-session.laps");
  if (report.empty()) GTEST_SKIP() << "no bundled session";
  std::vector<std::string> reportTexts;  // lap time texts of crossings 2, 3, ...
  std::vector<std::string> reportLaps;   // their lap times in seconds
  std::vector<std::string> reportClock;  // times of day of crossings 1, 2, ...
  std::size_t start = 0;
  for (std::size_t at; (at = report.find('\n', start)) != std::string::npos; start = at + 1) {
    const std::string line = report.substr(start, at - start);
    if (line.empty() || line[0] == '#') continue;
    const auto f = split(line);
    ASSERT_EQ(f.size(), 5u) << line;
    if (f[0] == "0") continue;
    reportClock.push_back(f[1]);
    if (f[0] != "1") {
      reportTexts.push_back(f[4]);
      reportLaps.push_back(f[3]);
    }
  }
  ASSERT_GE(reportTexts.size(), 2u);

  // The circuit's split lines (genets.splits.txt beside it) add the sectors and a last line,
  // the ideal lap.
  const ToolResult r = runTool("--track " + samples + "genets.resultat.txt " + samples + "genets-session.nmea");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = outputLines(r.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().rfind("ideal;", 0), 0u) << rows.back();
  rows.pop_back();
  ASSERT_EQ(rows.size(), reportTexts.size()) << r.out;
  for (std::size_t lap = 1; lap <= rows.size(); ++lap) {
    SCOPED_TRACE(lap);
    const auto cells = split(rows[rows.size() - lap]);
    EXPECT_EQ(cells[0], std::to_string(lap));
    // The lap text within the noise of the fixes (0.3 m, about 10 ms at 130 km/h) and the
    // rounding to tenths.
    EXPECT_NEAR(kartivo::textToDouble(reportLaps[lap - 1].c_str()),
                static_cast<double>(*kartivo::lapTimeHundredths(cells[1])) / 100, 0.051 + 0.02);
    // Start of the lap: hh:mm:ss:cc against the report's hh:mm:ss.sss, within 0.02 s.
    const std::string& clock = reportClock[lap - 1];
    const double reported = std::stod(clock.substr(0, 2)) * 3600 + std::stod(clock.substr(3, 2)) * 60 +
                            kartivo::textToDouble(clock.substr(6).c_str());
    const double timed = std::stod(cells[6].substr(0, 2)) * 3600 + std::stod(cells[6].substr(3, 2)) * 60 +
                         std::stod(cells[6].substr(6, 2)) + std::stod(cells[6].substr(9, 2)) / 100;
    EXPECT_NEAR(timed, reported, 0.02);
  }
}

// The simulator's bundled circuit: its known crossings against the lap timer's laps.
// The track file of a simulated circuit's start line, in a scratch folder: its path.
std::string writeCircuitTrack(const gpssim::Circuit& circuit, const std::string& folderName, const std::string& name) {
  gpssim::GeoPoint a, b;
  gpssim::startLine(circuit, a, b);
  const std::string path = timingtest::scratchFolder(folderName) + name + ".resultat.txt";
  TrackDefinition track;
  track.start = {a.latitude, a.longitude, b.latitude, b.longitude, circuit.altitude.value_or(100)};
  EXPECT_TRUE(writeTrackFile(path, track));
  return path;
}

TEST(LapsSimulatedSession, GenetsCircuit) {
  gpssim::Circuit circuit;
  std::string error;
  ASSERT_TRUE(gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) << error;
  for (int rate : {1, 10}) {
    SCOPED_TRACE(rate);
    gpssim::SimOptions options;
    options.rateHz = rate;
    options.laps = 6;
    options.lapSpreadPercent = 3;
    options.seed = 7;
    std::string nmea;
    std::vector<gpssim::Crossing> crossings;
    ASSERT_TRUE(gpssim::simulateSession(circuit, options, nmea, &crossings, error)) << error;
    ASSERT_EQ(crossings.size(), 7u);

    laps::LapsOptions lapsOptions;
    lapsOptions.trackPath = writeCircuitTrack(circuit, "genets", "genets");
    laps::ToolMessages messages({});
    laps::CLapsRun run(lapsOptions, messages);
    ASSERT_TRUE(run.begin(error)) << error;
    run.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
    // The session starts on the line: its first fix lies on it or a hair to either side (the
    // track file keeps six decimals of a degree), so the run starts at crossing 0 or 1.
    const auto& table = run.presenter().laps.lapTable();
    ASSERT_GE(table.size(), 5u);
    ASSERT_LE(table.size(), 6u);
    for (std::size_t newest = 0; newest < table.size(); ++newest) {
      SCOPED_TRACE(newest);
      const double seconds = static_cast<double>(*kartivo::lapTimeHundredths(table[newest].cells[1])) / 100;
      EXPECT_NEAR(seconds, crossings[6 - newest].lapSeconds, 0.1);
    }
  }
}

// Each lap's bound against the exact lap time of the simulator's crossings: 40 laps with
// 1 m of position noise and a 3 % lap spread, at 1, 5 and 10 Hz.
TEST(LapsSimulatedSession, BoundHoldsTheExactLapTime) {
  gpssim::Circuit circuit;
  std::string error;
  ASSERT_TRUE(gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) << error;
  gpssim::GeoPoint a, b;
  gpssim::startLine(circuit, a, b);
  const std::string folder = timingtest::scratchFolder("bound");
  TrackDefinition track;
  track.start = {a.latitude, a.longitude, b.latitude, b.longitude, circuit.altitude.value_or(100)};
  ASSERT_TRUE(writeTrackFile(folder + "genets.resultat.txt", track));
  for (int rate : {1, 5, 10}) {
    SCOPED_TRACE(rate);
    gpssim::SimOptions options;
    options.rateHz = rate;
    options.laps = 41;  // the run starts at the first crossing after the first fix, on the line
    options.noiseMetres = 1;
    options.lapSpreadPercent = 3;
    options.seed = 11;
    std::string nmea;
    std::vector<gpssim::Crossing> crossings;
    ASSERT_TRUE(gpssim::simulateSession(circuit, options, nmea, &crossings, error)) << error;

    laps::LapsOptions lapsOptions;
    lapsOptions.trackPath = folder + "genets.resultat.txt";
    laps::ToolMessages messages({});
    laps::CLapsRun run(lapsOptions, messages);
    ASSERT_TRUE(run.begin(error)) << error;
    run.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
    const auto& table = run.presenter().laps.lapTable();
    ASSERT_GE(table.size(), 40u);

    // Each row is the lap whose end crossing is nearest its finish time.
    const double firstFix = static_cast<double>(options.startTenths) / 10;
    int inside = 0;
    std::vector<int> bounds;
    for (const LapRow& row : table) {
      SCOPED_TRACE(row.cells[0]);
      ASSERT_TRUE(row.lap.boundHundredths);
      const ClockTime& f = row.lap.finish;
      const double finish = f.hour * 3600.0 + f.minute * 60.0 + f.second + f.hundredths / 100.0 - firstFix;
      const auto end = std::min_element(crossings.begin() + 1, crossings.end(), [&](const auto& x, const auto& y) {
        return std::fabs(x.seconds - finish) < std::fabs(y.seconds - finish);
      });
      ASSERT_LT(std::fabs(end->seconds - finish), 1.0);
      const double error = static_cast<double>(row.lap.hundredths) / 100 - end->lapSeconds;
      if (std::fabs(error) <= *row.lap.boundHundredths / 100.0 + 1e-9) ++inside;
      bounds.push_back(*row.lap.boundHundredths);
    }
    std::sort(bounds.begin(), bounds.end());
    const double coverage = static_cast<double>(inside) / static_cast<double>(table.size());
    const int median = bounds[bounds.size() / 2];
    std::printf("%d Hz: %d of %zu laps inside their bound (%.0f %%), median bound +/-%.2f s\n", rate, inside,
                table.size(), coverage * 100, median / 100.0);
    EXPECT_GE(coverage, 0.9);
    EXPECT_LE(median, 15);
  }
}

}  // namespace

namespace {

// The Genets circuit moved to `origin`, timed on its own start line from a track file.
struct MovedRun {
  std::vector<gpssim::Crossing> crossings;
  std::vector<LapRow> table;  // newest first
};

MovedRun timeMovedCircuit(gpssim::GeoPoint origin, double altitudeWander, int rate) {
  MovedRun out;
  gpssim::Circuit circuit;
  std::string error;
  EXPECT_TRUE(gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) << error;
  circuit = gpssim::movedCircuit(circuit, origin);
  gpssim::SimOptions options;
  options.rateHz = rate;
  options.laps = 6;
  options.noiseMetres = 0.3;
  options.seed = 11;
  options.altitudeWanderMetres = altitudeWander;
  std::string nmea;
  EXPECT_TRUE(gpssim::simulateSession(circuit, options, nmea, &out.crossings, error)) << error;

  laps::LapsOptions lapsOptions;
  lapsOptions.trackPath = writeCircuitTrack(circuit, "moved", "moved");
  laps::ToolMessages messages({});
  laps::CLapsRun run(lapsOptions, messages);
  EXPECT_TRUE(run.begin(error)) << error;
  run.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
  out.table = run.presenter().laps.lapTable();
  return out;
}

// Every lap found once, wherever the circuit lies: the run starts at crossing 0 or 1 (the
// first fix lies on the line), and each row times its two crossings.
void expectEveryLap(const MovedRun& r) {
  ASSERT_EQ(r.crossings.size(), 7u);
  ASSERT_GE(r.table.size(), 5u);
  ASSERT_LE(r.table.size(), 6u);
  for (std::size_t newest = 0; newest < r.table.size(); ++newest) {
    SCOPED_TRACE(newest);
    const double seconds = static_cast<double>(*kartivo::lapTimeHundredths(r.table[newest].cells[1])) / 100;
    EXPECT_NEAR(seconds, r.crossings[6 - newest].lapSeconds, 0.1);
    EXPECT_NEAR(kartivo::textToDouble(r.table[newest].cells[5].c_str()), 1292, 30);  // on the ground
  }
}

// What a receiver sends besides RMC changes no lap: GGA with every fix or only every
// 0.4 s (the RMC carries the position), GSA or none (GGA counts the satellites), at 10 and
// 25 Hz, with noisy positions. The lap table is the same cell for cell, the signal check on.
TEST(LapsSimulatedSession, SparseGgaAndNoGsaTimeTheSameLaps) {
  gpssim::Circuit circuit;
  std::string error;
  ASSERT_TRUE(gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) << error;
  const std::string trackPath = writeCircuitTrack(circuit, "sparse", "genets");

  const auto lapTable = [&](int rate, int ggaEvery, bool gsa) {
    gpssim::SimOptions options;
    options.rateHz = rate;
    options.ggaEvery = ggaEvery;
    options.gsa = gsa;
    options.laps = 3;
    options.noiseMetres = 0.3;
    options.lapSpreadPercent = 3;
    std::string nmea;
    EXPECT_TRUE(gpssim::simulateSession(circuit, options, nmea, nullptr, error)) << error;
    laps::LapsOptions lapsOptions;
    lapsOptions.trackPath = trackPath;
    laps::ToolMessages messages({});
    laps::CLapsRun run(lapsOptions, messages);
    EXPECT_TRUE(run.begin(error)) << error;
    run.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
    return run.presenter().laps.lapTable();
  };
  for (int rate : {10, 25}) {
    SCOPED_TRACE(rate);
    const auto everyFix = lapTable(rate, 1, true);
    ASSERT_GE(everyFix.size(), 2u);
    EXPECT_EQ(lapTable(rate, rate * 4 / 10, true), everyFix) << "GGA every 0.4 s";
    EXPECT_EQ(lapTable(rate, 1, false), everyFix) << "no GSA";
    EXPECT_EQ(lapTable(rate, rate * 4 / 10, false), everyFix) << "GGA every 0.4 s, no GSA";
  }
}

// The Genets circuit with split lines placed across the path, as the track dialog places
// them: every sector is timed, the sectors of a lap add up to its time to the hundredth, the
// ideal lap is the sum of the best sectors; a split off the path leaves its sector and the
// later ones empty, never merged into the next.
struct SplitSession {
  std::string folder, track, nmea;
  std::vector<std::pair<double, double>> fixes;  // latitude, longitude of every fix
};

SplitSession splitSession(const std::string& name, int rate) {
  SplitSession s;
  gpssim::Circuit circuit;
  std::string error;
  EXPECT_TRUE(gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) << error;
  s.track = writeCircuitTrack(circuit, name, "genets");
  s.folder = s.track.substr(0, s.track.rfind('/') + 1);
  gpssim::SimOptions options;
  options.rateHz = rate;
  options.laps = 4;
  options.lapSpreadPercent = 3;
  options.noiseMetres = 0.3;
  EXPECT_TRUE(gpssim::simulateSession(circuit, options, s.nmea, nullptr, error)) << error;
  CNmeaParser parser;
  CFixQueue queue(parser);
  queue.feed(reinterpret_cast<const std::uint8_t*>(s.nmea.data()), s.nmea.size());
  queue.consume([&](const GpsFix& f) { s.fixes.emplace_back(f.latitude, f.longitude); });
  return s;
}

GeodeticLine splitAt(const SplitSession& s, std::size_t fix, double shiftDegrees = 0) {
  GeodeticLine g;
  EXPECT_TRUE(splitAcross(s.fixes[fix - 1].first, s.fixes[fix - 1].second, s.fixes[fix].first + shiftDegrees,
                          s.fixes[fix].second, g));
  return g;
}

TEST(LapsSplits, SectorsAddUpToTheLapAndTheIdealLapIsTheirBest) {
  for (int rate : {1, 10, 25}) {
    SCOPED_TRACE(rate);
    const SplitSession s = splitSession("splits-" + std::to_string(rate), rate);
    const std::size_t perLap = static_cast<std::size_t>(51 * rate);  // about one lap of fixes
    const std::vector<GeodeticLine> splits = {splitAt(s, perLap / 3), splitAt(s, perLap * 2 / 3)};
    ASSERT_TRUE(writeSplitsFile(splitsPathBeside(s.track), splits));
    laps::LapsOptions o;
    o.trackPath = s.track;  // the splits file beside it
    laps::ToolMessages messages({});
    laps::CLapsRun run(o, messages);
    std::string error;
    ASSERT_TRUE(run.begin(error)) << error;
    run.feed(reinterpret_cast<const std::uint8_t*>(s.nmea.data()), s.nmea.size());
    const CLapTimer& timer = run.presenter().laps;
    ASSERT_EQ(timer.splits().size(), 2u);
    ASSERT_GE(timer.lapTable().size(), 3u);
    std::vector<long> best(3, 1L << 40);
    for (const LapRow& row : timer.lapTable()) {
      SCOPED_TRACE(row.cells[0]);
      ASSERT_EQ(row.lap.sectors.size(), 3u);
      long sum = 0;
      for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(row.lap.sectors[i]) << "sector " << i + 1;
        EXPECT_GT(*row.lap.sectors[i], 1000);  // a third of a 51 s lap, give or take
        sum += *row.lap.sectors[i];
        best[i] = std::min(best[i], *row.lap.sectors[i]);
      }
      EXPECT_EQ(sum, row.lap.hundredths);
      const auto cells = timingtest::split(laps::rowText(row));
      ASSERT_EQ(cells.size(), 11u);
      EXPECT_EQ(cells[8], kartivo::formatLapTime(kartivo::hundredthsToTenths(*row.lap.sectors[0])));
    }
    ASSERT_TRUE(timer.idealLapHundredths());
    EXPECT_EQ(*timer.idealLapHundredths(), best[0] + best[1] + best[2]);
    EXPECT_LE(*timer.idealLapHundredths(), *bestLapHundredths(timer.lapTable()));
    EXPECT_EQ(laps::idealLine(timer), "ideal;" + kartivo::formatLapTime(kartivo::hundredthsToTenths(
                                                    best[0] + best[1] + best[2])));
    EXPECT_EQ(laps::csvHeader(3).substr(laps::csvHeader().size()), ";S1;S2;S3");
    // The results file keeps its eight cells.
    ASSERT_TRUE(run.end(error)) << error;
  }
}

TEST(LapsSplits, AMissedSplitLeavesItsSectorAndTheLaterOnesEmpty) {
  const SplitSession s = splitSession("splits-missed", 10);
  // The second split 200 m off the path: never crossed.
  const std::vector<GeodeticLine> splits = {splitAt(s, 170), splitAt(s, 340, 0.002)};
  const std::string path = s.folder + "other.splits.txt";
  ASSERT_TRUE(writeSplitsFile(path, splits));
  // The tool, as a user runs it, with --splits.
  const ToolResult r = runTool("--splits " + path + " --track " + s.track + " " + s.folder + "session.nmea");
  EXPECT_EQ(r.status, 2) << "no session file written yet";
  timingtest::writeFile(s.folder + "session.nmea", s.nmea);
  const ToolResult t = runTool("--splits " + path + " --track " + s.track + " " + s.folder + "session.nmea");
  ASSERT_EQ(t.status, 0) << t.err;
  const auto lines = outputLines(t.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "ideal;-");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const auto cells = split(lines[i]);
    ASSERT_EQ(cells.size(), 11u);
    EXPECT_NE(cells[8], "");
    EXPECT_EQ(cells[9], "");
    EXPECT_EQ(cells[10], "");
  }
  // A splits file that does not read is refused, naming the line.
  timingtest::writeFile(path, "46.842258;0.553420;46.842042\r\n");
  const ToolResult bad = runTool("--splits " + path + " --track " + s.track + " " + s.folder + "session.nmea");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("line 1 is not latitude A;longitude A;latitude B;longitude B"), std::string::npos) << bad.err;
}

// The viewer reads the log back with the circuit's split lines beside it, and gives the
// tool's sectors, cell for cell.
TEST(LapsSplits, TheViewerGivesTheToolsSectors) {
  const SplitSession s = splitSession("splits-viewer", 10);
  ASSERT_TRUE(writeSplitsFile(splitsPathBeside(s.track), {splitAt(s, 170), splitAt(s, 340)}));
  timingtest::writeFile(s.folder + "session.nmea", s.nmea);
  const ToolResult t = runTool("--track " + s.track + " --log " + s.folder + "genets.log.txt " + s.folder +
                               "session.nmea");
  ASSERT_EQ(t.status, 0) << t.err;
  auto toolRows = outputLines(t.out);
  ASSERT_GE(toolRows.size(), 3u);
  toolRows.pop_back();  // ideal;TIME
  const std::string view = std::string(KARTIVO_BINARY_DIR) + "/tools/kartivo-view/kartivo-view --folder " +
                           s.folder + " genets >" + s.folder + "view.out";
  ASSERT_EQ(std::system(view.c_str()), 0);
  const auto viewRows = outputLines(timingtest::readFile(s.folder + "view.out"));
  ASSERT_EQ(viewRows.size(), toolRows.size());
  for (std::size_t i = 0; i < viewRows.size(); ++i) {
    const auto v = split(viewRows[i]), l = split(toolRows[i]);
    ASSERT_EQ(v.size(), 11u) << viewRows[i];
    for (std::size_t c = 8; c < 11; ++c) EXPECT_EQ(v[c], l[c]) << viewRows[i];
  }
}

TEST(LapsAnywhere, EveryLapAtEveryLatitude) {
  const struct {
    const char* label;
    gpssim::GeoPoint origin;
  } places[] = {
      {"28 N", {28.4, -81.4}},  {"0.5 N", {0.5, 10.0}}, {"the equator", {0.0, 10.0}},
      {"34 S", {-34.0, 151.0}}, {"60 N", {60.0, 25.0}},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.label);
    for (int rate : {1, 10}) {
      SCOPED_TRACE(rate);
      expectEveryLap(timeMovedCircuit(p.origin, 0, rate));
    }
  }
}

TEST(LapsAnywhere, AltitudeWanderChangesNoLapTime) {
  const MovedRun steady = timeMovedCircuit({28.4, -81.4}, 0, 10);
  const MovedRun wandering = timeMovedCircuit({28.4, -81.4}, 3, 10);
  expectEveryLap(wandering);
  ASSERT_EQ(wandering.table.size(), steady.table.size());
  for (std::size_t i = 0; i < steady.table.size(); ++i) {
    SCOPED_TRACE(i);
    for (std::size_t cell : {1u, 5u, 6u, 7u}) EXPECT_EQ(wandering.table[i].cells[cell], steady.table[i].cells[cell]);
  }
}

}  // namespace
