// The results file: save, load, and what a crash or a full disk leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "common/file_replace.h"
#include "common/numtext.h"
#include "lap_timer_probe.h"
#include "nmea_stream.h"
#include "timing_rig.h"

namespace {

using nmeatest::StreamOptions;
using timingtest::crlfLines;
using timingtest::readFile;
using timingtest::Rig;
using timingtest::split;

struct ResultsRig : Rig {
  std::string folder;
  explicit ResultsRig(const std::string& name) : folder(timingtest::scratchFolder(name)) {
    presenter.settings.programFolder = folder;
    presenter.settings.trackName = "oval";
  }
  std::string path() const { return folder + "oval.resultat.txt"; }
  void fourLaps() {
    const long first = steps + 1;
    run(nmeatest::fourLapRun().stream(StreamOptions()), [&](long step) {
      if (step == first) presenter.startRun();
    });
  }
};

TEST(ResultsFile, SaveThenLoadGivesTheSameTable) {
  ResultsRig rig("roundtrip");
  rig.fourLaps();
  ASSERT_EQ(rig.presenter.laps.lapTable().size(), 4u);
  const std::vector<LapRow> saved = rig.presenter.laps.lapTable();
  const TrackLine start = rig.presenter.laps.startLine();
  EXPECT_TRUE(rig.presenter.laps.unsavedResults());
  ASSERT_TRUE(rig.presenter.saveResults());
  EXPECT_FALSE(rig.presenter.laps.unsavedResults());
  EXPECT_TRUE(rig.messages.shown.empty());

  const auto lines = crlfLines(readFile(rig.path()));
  ASSERT_EQ(lines.size(), 5u);
  const auto line1 = split(lines[0]);
  // The planar fields, then where the line lies on the Earth, as the track dialog writes it.
  ASSERT_EQ(line1.size(), 20u);
  const TrackLines read = parseTrackFileLine(lines[0]);
  ASSERT_TRUE(read.definition);
  EXPECT_FALSE(read.definition->finish);
  const TrackLine again = planarLine(read.definition->start);
  // Six decimals of a degree: about a tenth of a metre.
  EXPECT_NEAR(again.xA, start.xA, 0.1);
  EXPECT_NEAR(again.yB, start.yB, 0.1);
  EXPECT_EQ(line1[0], kartivo::formatFixed(start.xA, 6));
  EXPECT_EQ(line1[1], kartivo::formatFixed(start.yA, 6));
  EXPECT_EQ(line1[2], kartivo::formatFixed(start.xB, 6));
  EXPECT_EQ(line1[3], kartivo::formatFixed(start.yB, 6));
  EXPECT_EQ(std::vector<std::string>(line1.begin() + 4, line1.begin() + 8),
            std::vector<std::string>(line1.begin(), line1.begin() + 4));
  const LapRow& newest = saved[0];
  EXPECT_EQ(lines[1], newest.cells[0] + ";" + newest.cells[1] + ";" + newest.cells[3] + ";" + newest.cells[4] + ";" +
                          newest.cells[5] + ";" + newest.cells[6] + ";" + newest.cells[7]);

  // Load into a fresh screen.
  Rig other;
  other.presenter.settings = rig.presenter.settings;
  ASSERT_TRUE(other.presenter.loadResults());
  EXPECT_EQ(other.presenter.laps.lapTable(), saved);  // Delta cells recomputed to the same texts
  EXPECT_EQ(other.presenter.laps.bestLapText(), "58''6");
  EXPECT_EQ(other.presenter.laps.bestLapTenths(), 586);
  EXPECT_EQ(other.presenter.laps.lastLapText(), "-");
  EXPECT_EQ(other.presenter.laps.nextLapNumber(), 5);
  EXPECT_TRUE(other.presenter.laps.startLineDefined() && other.presenter.laps.finishLineDefined());
  EXPECT_NEAR(other.presenter.laps.startLine().xA, start.xA, 1e-6);
  EXPECT_FALSE(other.presenter.laps.stopped());
  EXPECT_TRUE(other.presenter.laps.waitingForStart());
  EXPECT_FALSE(other.screen.buttons[TimingButton::Start].shown);
  EXPECT_TRUE(other.screen.buttons[TimingButton::Stop].shown);
  EXPECT_FALSE(other.presenter.laps.unsavedResults());

  // Timing goes on: the next laps are numbered after the loaded ones. The run begins two
  // seconds on, away from the line (a fix on the line itself starts nothing).
  StreamOptions later;
  later.startTenths = 11 * 36000;
  const std::string stream = nmeatest::fourLapRun().stream(later);
  other.run(stream.substr(stream.find("$GPGGA,110002.0")));
  ASSERT_EQ(other.presenter.laps.lapTable().size(), 8u);
  EXPECT_EQ(other.presenter.laps.lapTable()[0].cells[0], "8");
  EXPECT_EQ(other.presenter.laps.lapTable()[3].cells[0], "5");
  EXPECT_EQ(other.presenter.laps.lapTable()[3].cells[6], "11:01:00:05");  // the first crossing starts lap 5
}

// A file that holds the lines as planar values alone (as saved before they were kept with
// their latitude and longitude) loads and times the next run as well.
TEST(ResultsFile, PlanarLinesAloneStillTime) {
  ResultsRig rig("planar-only");
  rig.fourLaps();
  ASSERT_TRUE(rig.presenter.saveResults());
  const auto lines = crlfLines(readFile(rig.path()));
  const auto fields = split(lines[0]);
  std::string content;
  for (int i = 0; i < 8; ++i) content += (i ? ";" : "") + fields[static_cast<std::size_t>(i)];
  content += "\r\n";
  for (std::size_t i = 1; i < lines.size(); ++i) content += lines[i] + "\r\n";
  timingtest::writeFile(rig.path(), content);

  Rig other;
  other.presenter.settings = rig.presenter.settings;
  ASSERT_TRUE(other.presenter.loadResults());
  EXPECT_FALSE(other.presenter.laps.lineDefinition());  // until a fix gives altitude and hemisphere
  StreamOptions later;
  later.startTenths = 11 * 36000;
  other.run(nmeatest::fourLapRun().stream(later));
  ASSERT_TRUE(other.presenter.laps.lineDefinition());
  ASSERT_EQ(other.presenter.laps.lapTable().size(), 8u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(other.presenter.laps.lapTable()[i].cells[1], rig.presenter.laps.lapTable()[i].cells[1]);
}

TEST(ResultsFile, EmptyTable) {
  ResultsRig rig("empty");
  // No previous file: line 1 alone, without a question.
  ASSERT_TRUE(rig.presenter.saveResults());
  EXPECT_TRUE(rig.messages.shown.empty());
  EXPECT_EQ(readFile(rig.path()), "0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000\r\n");

  // A previous file: asked; No keeps it.
  timingtest::writeFile(rig.path(), "old\r\n");
  rig.messages.answers = {platform::MessageResult::No};
  LapTimerProbe::markUnsaved(rig.presenter.laps);
  EXPECT_TRUE(rig.presenter.saveResults());
  ASSERT_EQ(rig.messages.shown.size(), 1u);
  EXPECT_EQ(rig.messages.shown[0].text, "Do you want to erase previous timing file ?");
  EXPECT_EQ(readFile(rig.path()), "old\r\n");
  EXPECT_FALSE(rig.presenter.laps.unsavedResults());
  rig.messages.answers = {platform::MessageResult::Yes};
  EXPECT_TRUE(rig.presenter.saveResults());
  EXPECT_EQ(crlfLines(readFile(rig.path())).size(), 1u);
}

TEST(ResultsFile, Questions) {
  ResultsRig rig("questions");
  rig.presenter.askReloadResults();  // no file: nothing asked
  rig.presenter.askSaveResults();    // nothing unsaved: nothing asked
  EXPECT_TRUE(rig.messages.shown.empty());

  LapTimerProbe::markUnsaved(rig.presenter.laps);
  rig.messages.answers = {platform::MessageResult::Yes};
  rig.presenter.askSaveResults();
  ASSERT_EQ(rig.messages.shown.size(), 1u);
  EXPECT_EQ(rig.messages.shown[0].text, "Do you want to save last timing ?");
  EXPECT_TRUE(rig.presenter.resultsFileExists());

  rig.presenter.frenchUi = true;
  rig.messages.answers = {platform::MessageResult::No};
  rig.presenter.askReloadResults();
  ASSERT_EQ(rig.messages.shown.size(), 2u);
  EXPECT_EQ(rig.messages.shown[1].caption, "Question");
  EXPECT_EQ(rig.messages.shown[1].text, "Voulez-vous relire les chronométrages (oval) ?");
  EXPECT_TRUE(rig.presenter.laps.stopped());  // No: nothing loaded

  rig.presenter.settings.trackName = "";
  EXPECT_FALSE(rig.presenter.resultsFileExists());
}

// A FIFO planted as the results file: the timing screen neither waits on it at start nor
// takes it for results; the error names it.
TEST(ResultsFile, AFifoInItsPlaceIsNamedNotOpened) {
  ResultsRig rig("fifo");
  ASSERT_EQ(::mkfifo(rig.path().c_str(), 0600), 0);
  EXPECT_FALSE(rig.presenter.resultsFileExists());
  rig.presenter.askReloadResults();  // at start
  ASSERT_EQ(rig.messages.shown.size(), 1u);
  EXPECT_EQ(rig.messages.shown[0].caption, "Error");
  EXPECT_EQ(rig.messages.shown[0].text, rig.path() + ": not a regular file");
  EXPECT_FALSE(rig.presenter.loadResults());
  ASSERT_EQ(rig.messages.shown.size(), 2u);
  EXPECT_EQ(rig.messages.shown[1].text, rig.path() + ": not a regular file");
}

// A garbage lap row ("1e308''9", text, a time of a day) becomes no best lap and shifts no
// Delta: it is left out, and Load says how many were.
TEST(ResultsFile, RowsThatAreNoLapRowsAreSkippedWithAWarning) {
  ResultsRig rig("garbage");
  timingtest::writeFile(rig.path(),
                        "0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000\r\n"
                        "3;1'01''5;90;60;1000;a;b\r\n"
                        "2;1e308''9;90;60;1000;a;b\r\n"
                        "9;fast;90;60;1000;a;b\r\n"
                        "8;1440'00''0;90;60;1000;a;b\r\n"
                        "1;1'00''2;90;60;1000;a;b\r\n");
  ASSERT_TRUE(rig.presenter.loadResults());
  ASSERT_EQ(rig.messages.shown.size(), 1u);
  EXPECT_EQ(rig.messages.shown[0].caption, "Warning");
  EXPECT_EQ(rig.messages.shown[0].text, rig.path() + ": 3 rows that are no lap rows were skipped");
  EXPECT_EQ(rig.column(1), (std::vector<std::string>{"1'01''5", "1'00''2"}));
  EXPECT_EQ(rig.column(2), (std::vector<std::string>{"1''3", "0''0"}));
  EXPECT_EQ(rig.presenter.laps.bestLapText(), "1'00''2");
}

TEST(ResultsFile, LoadOfAMissingFileChangesNothing) {
  ResultsRig rig("missing");
  rig.presenter.startRun();
  LapTimerProbe::appendRow(rig.presenter.laps, LapRow{{"1", "1'00''0", "0''0", "90", "60", "1000", "a", "b"}, {}});
  ASSERT_FALSE(rig.presenter.loadResults());
  ASSERT_EQ(rig.messages.shown.size(), 1u);
  EXPECT_EQ(rig.messages.shown[0].caption, "Error");
  EXPECT_EQ(rig.messages.shown[0].text, "No result file");
  EXPECT_EQ(rig.presenter.laps.lapTable().size(), 1u);
  EXPECT_FALSE(rig.presenter.laps.stopped());
}

TEST(ResultsFile, LineRules) {
  const std::string line1 = "1.5;2.5;3.5;4.5;5.5;6.5;7.5;8.5";
  const struct {
    const char* label;
    std::string content;
    std::vector<std::string> laps;  // cell 1 of each row, in order
  } cases[] = {
      {"CR LF", line1 + "\r\n3;1'05''3;90;60;1000;a;b\r\n2;58''7\r\n", {"1'05''3", "58''7"}},
      {"LF only", line1 + "\n3;1'05''3;90;60;1000;a;b\n2;58''7\n", {"1'05''3", "58''7"}},
      {"last line without line end", line1 + "\r\n3;1'05''3;90\r\n2;58''7", {"1'05''3", "58''7"}},
      {"an empty line ends the laps", line1 + "\r\n3;1'05''3\r\n\r\n2;58''7\r\n", {"1'05''3"}},
      {"line 1 alone, no line end", line1, {}},
      {"twenty fields in line 1", line1 + ";9;10;11;12;13;14;15;16;17;18;19;20\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ResultsRig rig("rules");
    timingtest::writeFile(rig.path(), c.content);
    ASSERT_TRUE(rig.presenter.loadResults());
    EXPECT_EQ(rig.column(1), c.laps);
    EXPECT_EQ(rig.presenter.laps.startLine().xA, 1.5);
    EXPECT_EQ(rig.presenter.laps.startLine().yA, 2.5);
    EXPECT_EQ(rig.presenter.laps.startLine().xB, 3.5);
    EXPECT_EQ(rig.presenter.laps.startLine().yB, 4.5);
    EXPECT_EQ(rig.presenter.laps.finishLine().xA, 5.5);
    EXPECT_EQ(rig.presenter.laps.finishLine().yB, 8.5);
  }
  {
    SCOPED_TRACE("missing cells of a lap row are empty");
    ResultsRig rig("short");
    timingtest::writeFile(rig.path(), line1 + "\r\n7;1'05''3\r\n");
    ASSERT_TRUE(rig.presenter.loadResults());
    ASSERT_EQ(rig.presenter.laps.lapTable().size(), 1u);
    EXPECT_EQ(rig.presenter.laps.lapTable()[0].cells,
              (std::array<std::string, 8>{"7", "1'05''3", "0''0", "", "", "", "", ""}));
    EXPECT_EQ(rig.presenter.laps.bestLapTenths(), 653);
    EXPECT_EQ(rig.presenter.laps.nextLapNumber(), 2);
  }
  {
    SCOPED_TRACE("a line far longer than any the system writes");
    ResultsRig rig("long");
    timingtest::writeFile(rig.path(), line1 + "\r\n4;58''7;" + std::string(100000, 'x') + "\r\n3;59''0\r\n");
    ASSERT_TRUE(rig.presenter.loadResults());
    EXPECT_EQ(rig.column(1), (std::vector<std::string>{"58''7", "59''0"}));
    // Saving it again leaves that row out (it does not fit a reader's line), with a beep.
    ASSERT_TRUE(rig.presenter.saveResults());
    EXPECT_EQ(rig.messages.beeps, 1);
    EXPECT_EQ(crlfLines(readFile(rig.path())).size(), 2u);
  }
}

// A line 1 that is not eight numbers would time every lap on wrong lines: Load refuses
// the file, names it, and leaves the screen as it was.
TEST(ResultsFile, LoadRefusesALine1ThatIsNotEightNumbers) {
  const struct {
    const char* label;
    std::string line1;
  } cases[] = {
      {"cut after X;Y", "4355000.5;114033.25"},
      {"cut inside the finish line", "1.5;2.5;3.5;4.5;5.5;6.5;7.5"},
      {"NaN", "nan;2.5;3.5;4.5;5.5;6.5;7.5;8.5"},
      {"infinite", "1.5;2.5;inf;4.5;5.5;6.5;7.5;8.5"},
      {"text", "Monza;2.5;3.5;4.5;5.5;6.5;7.5;8.5"},
      {"a number followed by text", "1.5;2.5km;3.5;4.5;5.5;6.5;7.5;8.5"},
      {"an empty field", "1.5;;3.5;4.5;5.5;6.5;7.5;8.5"},
      {"beyond a double", "1e400;2.5;3.5;4.5;5.5;6.5;7.5;8.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(isLinesRecord(c.line1));
    ResultsRig rig("badline1");
    rig.presenter.startRun();
    LapTimerProbe::appendRow(rig.presenter.laps, LapRow{{"1", "1'00''0", "0''0", "90", "60", "1000", "a", "b"}, {}});
    timingtest::writeFile(rig.path(), c.line1 + "\r\n3;1'05''3;90;60;1000;a;b\r\n");
    ASSERT_FALSE(rig.presenter.loadResults());
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].caption, "Error");
    EXPECT_EQ(rig.messages.shown[0].text,
              rig.path() + ": the first line is not the eight numbers of the timing lines");
    EXPECT_EQ(rig.column(1), std::vector<std::string>{"1'00''0"});
    EXPECT_FALSE(rig.presenter.laps.stopped());
  }
  for (const char* good : {"1.5;2.5;3.5;4.5;5.5;6.5;7.5;8.5", "-1;+2;3e2;4;5;6;7;8\r",
                           "0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000"})
    EXPECT_TRUE(isLinesRecord(good)) << good;
}

TEST(ResultsFile, EveryCellKeepsItsColumn) {
  // A row whose first cell is empty is still written with seven fields.
  ResultsRig rig("columns");
  LapTimerProbe::appendRow(rig.presenter.laps, LapRow{{"", "1'00''0", "", "90", "60", "1000", "a", "b"}, {}});
  ASSERT_TRUE(rig.presenter.saveResults());
  EXPECT_EQ(crlfLines(readFile(rig.path()))[1], ";1'00''0;90;60;1000;a;b");
}

// A full disk during a save: the file size limit makes every write past it fail.
TEST(ResultsFile, FailedSaveKeepsTheOldFile) {
  ResultsRig rig("full");
  rig.fourLaps();
  ASSERT_EQ(rig.presenter.laps.lapTable().size(), 4u);
  const std::string old = "old results\r\n";
  timingtest::writeFile(rig.path(), old);

  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = rig.presenter.saveResults();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(ok);
  EXPECT_EQ(readFile(rig.path()), old);
  EXPECT_TRUE(rig.presenter.laps.unsavedResults());  // still to be saved
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(rig.folder)) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left

  // Once there is room again the save goes through.
  EXPECT_TRUE(rig.presenter.saveResults());
  EXPECT_EQ(crlfLines(readFile(rig.path())).size(), 5u);
}

TEST(ResultsFile, ReplaceFileKeepsPermissionsAndFailsCleanly) {
  const std::string folder = timingtest::scratchFolder("replace");
  const std::string path = folder + "a.txt";
  ASSERT_TRUE(kartivo::replaceFile(path, "one"));
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(kartivo::replaceFile(path, "two"));
  EXPECT_EQ(readFile(path), "two");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(kartivo::replaceFile(folder + "missing/b.txt", "x"));
  EXPECT_FALSE(kartivo::replaceFile("", "x"));
}

}  // namespace
