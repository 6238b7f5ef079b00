// kartivo-view, the program: the same laps as kartivo-laps on the sessions it timed, the
// engaged gear of a lap, options and errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "gearbox/gear_settings_store.h"
#include "support/tool_run.h"
#include "viewer_rig.h"

namespace {

using viewertest::readFile;
using viewertest::split;

using ToolResult = testsupport::ToolRun;

// Runs the built program through the shell. The arguments are not quoted, so spaces separate them
// and a path containing one would fall apart.
ToolResult runTool(const std::string& tool, const std::string& arguments) {
  return testsupport::runShell(std::string(KARTIVO_BINARY_DIR) + "/tools/" + tool + "/" + tool + " " + arguments);
}

std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A line counts only once its newline is found: text behind the last newline is left out, so a
  // row cut short shows up as a missing row.
  for (std::size_t at; (at = out.find('\n', start)) != std::string::npos; start = at + 1)
    lines.push_back(out.substr(start, at - start));
  return lines;
}

// kartivo-view's rows are kartivo-laps' rows, cells 1 to 7; cell 0 is lap-recording.
void expectSameRows(const std::string& view, const std::string& laps, const std::string& name) {
  const auto viewRows = outputLines(view);
  const auto lapsRows = outputLines(laps);
  // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
  ASSERT_EQ(viewRows.size(), lapsRows.size()) << view << "\n" << laps;
  // Two empty outputs would otherwise pass as equal.
  ASSERT_FALSE(lapsRows.empty());
  for (std::size_t i = 0; i < lapsRows.size(); ++i) {
    auto v = split(viewRows[i]);
    auto l = split(lapsRows[i]);
    ASSERT_EQ(v.size(), 8u);
    // Lap "3" of kartivo-laps is "3-run" here. The first cells are then taken off so that the
    // other seven can be compared as a whole.
    EXPECT_EQ(v[0], l[0] + "-" + name);
    v.erase(v.begin());
    l.erase(l.begin());
    EXPECT_EQ(v, l) << i;
  }
}

// Gives each test a folder with a generated session of four laps. The folder is created with the
// object, before SetUp writes into it, and its path ends in a separator, as file names are
// appended directly.
class ViewTool : public ::testing::Test {
 protected:
  void SetUp() override {
    nmeatest::StreamOptions o;
    o.rateHz = 10;
    viewertest::writeFile(folder + "session.nmea", nmeatest::fourLapRun().stream(o));
  }
  std::string folder = viewertest::scratchFolder("view-tool");
};

TEST_F(ViewTool, SameLapsAsKartivoLaps) {
  const struct {
    const char* label;
    std::string lapsOptions;
  } cases[] = {
      {"one line", ""},
      {"separate finish line", "--finish-at 301"},
      {"Start while driving", "--start-at 137"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case writes run.log.txt again, so kartivo-laps has to finish before the viewer reads
    // the log.
    const ToolResult laps =
        runTool("kartivo-laps", c.lapsOptions + " --log " + folder + "run.log.txt " + folder + "session.nmea");
    ASSERT_EQ(laps.status, 0) << laps.err;
    // The viewer is not told about --finish-at or --start-at: it has to arrive at the same laps
    // from what kartivo-laps left in the folder.
    const ToolResult view = runTool("kartivo-view", "--folder " + folder + " run");
    ASSERT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(view.err, "");
    expectSameRows(view.out, laps.out, "run");
  }
}

// The bundled session on the bundled circuit, loaded as a track: the log has no line
// records, so the viewer takes the lines of the recording's results file.
TEST_F(ViewTool, BundledSessionOnItsTrack) {
  const std::string samples = KARTIVO_SOURCE_DIR "/samples/";
  const std::string track = readFile(samples + "genets.resultat.txt");
  if (track.empty()) GTEST_SKIP() << "no bundled track";
  // The results file gets the same base name as the log, which is how the viewer finds the lines
  // that belong to the recording.
  viewertest::writeFile(folder + "genets.resultat.txt", track);
  const ToolResult laps = runTool("kartivo-laps", "--track " + folder + "genets.resultat.txt --log " + folder +
                                                      "genets.log.txt " + samples + "genets-session.nmea");
  ASSERT_EQ(laps.status, 0) << laps.err;
  // The folder is given with an equals sign here and as a separate argument elsewhere, so both
  // forms are covered.
  const ToolResult view = runTool("kartivo-view", "--folder=" + folder + " genets");
  ASSERT_EQ(view.status, 0) << view.err;
  expectSameRows(view.out, laps.out, "genets");
}

TEST_F(ViewTool, TwoRecordings) {
  ASSERT_EQ(runTool("kartivo-laps", "--log " + folder + "a.log.txt " + folder + "session.nmea").status, 0);
  ASSERT_EQ(runTool("kartivo-laps", "--finish-at 301 --log " + folder + "b.log.txt " + folder + "session.nmea").status,
            0);
  const ToolResult view = runTool("kartivo-view", "--folder " + folder + " a b");
  ASSERT_EQ(view.status, 0) << view.err;
  const auto rows = outputLines(view.out);
  // Five laps of b and four of a. The second recording comes first, and within each recording the
  // highest lap is on top: rows 0 to 4 are b, rows 5 to 8 are a.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(split(rows[0])[0], "5-b");
  EXPECT_EQ(split(rows[5])[0], "4-a");
  EXPECT_EQ(split(rows[8])[0], "1-a");
}

TEST_F(ViewTool, EngagedGearOfALap) {
  {
    // The inner block ends the screen's life before kartivo-view opens the log it wrote.
    viewertest::LoggingScreen screen(folder, "car");
    viewertest::RunScript script{readFile(folder + "session.nmea")};
    script.beforeStep = [&](long step) {
      // 2nd gear (13.5 km/h at 1000 rpm) at 54 km/h, the engine off from step 1000 on.
      screen.obd.pairs = {{12, step < 1000 ? 4000.0 : 0.0}, {13, 54.0}};
    };
    screen.run(script);
  }
  const std::string config = viewertest::scratchFolder("view-config");
  platform::FileSettingsStore store(config);
  gearbox::GearSettings gears;
  // Speeds at 1000 rpm for each gear, with a decimal comma as a user may type it; the empty sixth
  // text is a gear without a speed. At 4000 rpm, 54 km/h gives 54 / 4 = 13.5, the second entry.
  gears.gearSpeedText = {"8", "13,5", "19", "24,5", "30", ""};
  ASSERT_TRUE(gearbox::saveGearSettings(store, gears));

  const ToolResult table = runTool("kartivo-view", "--folder " + folder + " car");
  ASSERT_EQ(table.status, 0) << table.err;
  // The gear rows come after the table and one empty line, so the number of table rows tells where
  // they start.
  const std::size_t rows = outputLines(table.out).size();
  ASSERT_EQ(rows, 4u);

  for (int lap : {1, 2}) {
    SCOPED_TRACE(lap);
    const ToolResult r = runTool("kartivo-view", "--config-dir " + config + " --folder " + folder + " --gears --lap " +
                                                     std::to_string(lap) + " car");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = outputLines(r.out);
    // More than 500 sample rows, so that the loop below cannot pass on a handful of them.
    ASSERT_GT(lines.size(), rows + 1 + 500);
    EXPECT_EQ(lines[rows], "");
    std::size_t previous = 0;
    for (std::size_t i = rows + 1; i < lines.size(); ++i) {
      const auto f = split(lines[i]);
      ASSERT_EQ(f.size(), 6u) << lines[i];
      EXPECT_EQ(f[0], std::to_string(lap) + "-car");
      const std::size_t sample = std::stoul(f[1]);
      // The first row has no predecessor to compare with, as a lap may start at any sample; from
      // then on no sample may be left out or repeated.
      if (i > rows + 1) {
        EXPECT_EQ(sample, previous + 1);
      }
      previous = sample;
      // A clock such as 10:00:01:20 has eleven characters.
      EXPECT_EQ(f[2].size(), 11u);
      EXPECT_EQ(f[3], "54.00");
      // With the engine off there is no ratio of speed to engine speed, so the gear must be 0;
      // with 4000 rpm it is 2nd.
      EXPECT_EQ(f[5], f[4] == "0.00" ? "0" : "2") << lines[i];
    }
  }
  const ToolResult noLap =
      runTool("kartivo-view", "--config-dir " + config + " --folder " + folder + " --gears --lap 9 car");
  // A lap the recording does not have gives status 1; status 2 is for arguments that are wrong in
  // themselves.
  EXPECT_EQ(noLap.status, 1);
  EXPECT_NE(noLap.err.find("car has no lap 9"), std::string::npos) << noLap.err;

  // This log comes from the NMEA session alone, without engine data, so no gear can be worked out.
  ASSERT_EQ(runTool("kartivo-laps", "--log " + folder + "plain.log.txt " + folder + "session.nmea").status, 0);
  const ToolResult noRpm = runTool("kartivo-view", "--folder " + folder + " --gears plain");
  EXPECT_EQ(noRpm.status, 1);
  EXPECT_EQ(outputLines(noRpm.out).size(), 4u);  // the table all the same
  EXPECT_NE(noRpm.err.find("Error: Impossible to calculate engaged gears : No RPM data"), std::string::npos);
  const ToolResult french = runTool("kartivo-view", "--french --folder " + folder + " --gears plain");
  EXPECT_NE(french.err.find("Erreur: Impossible de calculer les rapports de vitesse"), std::string::npos);
}

// The time difference along a lap: one row per sample of the lap, from the start line (0 s)
// to the finish line (the lap-time difference of the table).
TEST_F(ViewTool, DeltaAlongALap) {
  // Both logs come from the same session, so lap 3 of b takes as long as lap 3 of a and the table
  // of a serves for both.
  ASSERT_EQ(runTool("kartivo-laps", "--log " + folder + "a.log.txt " + folder + "session.nmea").status, 0);
  ASSERT_EQ(runTool("kartivo-laps", "--log " + folder + "b.log.txt " + folder + "session.nmea").status, 0);
  const auto table = outputLines(runTool("kartivo-view", "--folder " + folder + " a").out);
  ASSERT_EQ(table.size(), 4u);
  const auto tenths = [&](int lap) {  // "1'23''4" or "58''9", from the table's bottom row up
    const std::string t = split(table[table.size() - static_cast<std::size_t>(lap)])[1];
    // In "1'23''4" the single mark is found at 1 and the double one at 4, which gives 60 + 23 +
    // 0.4 = 83.4 s. In "58''9" both searches stop at 2, so there are no minutes. std::stod ends at
    // the first mark, so one left in the piece does no harm.
    const std::size_t q = t.find("''"), m = t.find('\'');
    const double minutes = m < q ? std::stod(t.substr(0, m)) : 0;
    const double seconds = std::stod(t.substr(m < q ? m + 1 : 0, q));
    return minutes * 60 + seconds + std::stod(t.substr(q + 2)) / 10;
  };
  const struct {
    const char* label;
    std::string arguments;
    // A lap2 of 0 stands for the best lap, which the tool picks itself when only one lap is named.
    int lap1, lap2;
  } cases[] = {
      {"itself", "a 2 a 2", 2, 2},
      {"another recording", "a 1 b 3", 1, 3},
      {"the best lap", "a 3", 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolResult r = runTool("kartivo-view", "--folder " + folder + " --delta " + c.arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = outputLines(r.out);
    ASSERT_GT(rows.size(), 100u);
    EXPECT_EQ(rows.front(), "0.00;0.000");
    double previous = 0;
    for (const std::string& row : rows) {
      const auto f = split(row);
      ASSERT_EQ(f.size(), 2u) << row;
      ASSERT_NE(f[0].find('.'), std::string::npos) << row;  // C locale
      const double metres = std::stod(f[0]);
      // The distance may stand still between two samples but must not go back.
      EXPECT_GE(metres, previous);
      previous = metres;
      if (c.lap1 == c.lap2) {
        EXPECT_EQ(f[1], "0.000") << row;
      }
    }
    // The best lap is worked out from the table, independently of the tool's own choice.
    double best = tenths(1);
    for (int lap = 2; lap <= 4; ++lap) best = std::min(best, tenths(lap));
    const double other = c.lap2 > 0 ? tenths(c.lap2) : best;
    // The last row is the other lap's time minus the first one's, so it is positive where the
    // first lap is the quicker: 83.4 s against 84.0 s ends near 0.6.
    EXPECT_NEAR(std::stod(split(rows.back())[1]), other - tenths(c.lap1), 0.06);  // the table's tenths
  }
  // Status 2 goes with arguments that cannot be understood, status 1 with well-formed ones that
  // name a lap the recording lacks.
  const struct {
    const char* label;
    std::string arguments;
    int status;
    const char* message;
  } errors[] = {
      {"no lap", "--delta a", 2, "--delta takes NAME LAP"},
      {"three arguments", "--delta a 1 b", 2, "--delta takes NAME LAP"},
      {"lap 0", "--delta a 0", 2, "bad lap number: 0"},
      {"not a lap", "--delta a x b 1", 2, "bad lap number: x"},
      {"with --gears", "--gears --delta a 1", 2, "do not go together"},
      {"no such lap", "--delta a 9", 1, "a has no lap 9"},
      {"no such lap of NAME2", "--delta a 1 b 7", 1, "b has no lap 7"},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.label);
    const ToolResult r = runTool("kartivo-view", "--folder " + folder + " " + c.arguments);
    EXPECT_EQ(r.status, c.status);
    // Nothing may reach standard output, where a script would take it for rows.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(ViewTool, OptionsAndErrors) {
  const struct {
    const char* label;
    std::string arguments;
    const char* message;
  } cases[] = {
      {"no recording", "", "no recording given"},
      {"unknown option", "--fast run", "unknown option --fast"},
      {"missing value", "run --folder", "needs a value"},
      {"lap 0", "--lap 0 run", "bad value for --lap"},
      {"lap not a number", "--lap=x run", "bad value for --lap"},
      {"value on a flag", "--gears=1 run", "takes no value"},
      {"three recordings", "a b c", "two recordings at most"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // No folder is given, and the status expected is the one for bad arguments, not the 1 of a
    // missing log.
    const ToolResult r = runTool("kartivo-view", c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const ToolResult help = runTool("kartivo-view", "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: kartivo-view [options] NAME [NAME2]"), std::string::npos);

  // No log: told once, naming it, nothing printed.
  const ToolResult missing = runTool("kartivo-view", "--folder " + folder + " none");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  // The whole text is compared, so a second message or a missing line end would fail.
  EXPECT_EQ(missing.err,
            "kartivo-view: Error: No result file: " + folder + "none.log.txt: No such file or directory\n");
  // A table that cannot be written is said, not only given as status 1.
  ASSERT_EQ(runTool("kartivo-laps", "--log " + folder + "full.log.txt " + folder + "session.nmea").status, 0);
  const std::string err = folder + "full.err";
  // Every write to /dev/full fails for lack of space. Output is usually buffered, so the failure
  // may appear only when the buffer is flushed, and the tool has to check for it then. Standard
  // error goes to a file to keep the message readable.
  const int raw =
      std::system((std::string(KARTIVO_BINARY_DIR) + "/tools/kartivo-view/kartivo-view --folder " + folder +
                   " full >/dev/full 2>" + err)
                      .c_str());
  // std::system returns a wait status, not the exit code. A program ended by a signal becomes -1
  // and so cannot pass for status 1.
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  EXPECT_EQ(readFile(err), "kartivo-view: cannot write the table: No space left on device\n");
  const ToolResult french = runTool("kartivo-view", "--french --folder " + folder + " none");
  // rfind from position 0 tests the beginning only; the system's own reason, which follows, is
  // left open.
  EXPECT_EQ(french.err.rfind("kartivo-view: Erreur: Pas de fichier résultat : " + folder + "none.log.txt : ", 0), 0u)
      << french.err;
  EXPECT_EQ(std::count(french.err.begin(), french.err.end(), '\n'), 1);
}

}  // namespace
