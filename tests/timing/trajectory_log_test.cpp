// The trajectory log: file name, open modes, the three record kinds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstring>

#include "common/numtext.h"
#include "nmea_stream.h"
#include "timing_rig.h"

namespace {

using nmeatest::StreamOptions;
using timingtest::crlfLines;
using timingtest::readFile;
using timingtest::Rig;
using timingtest::split;

// Stands in for an OBD source. A test can change availability and pairs between two fixes, because
// the methods read the fields anew at each call.
class FakeObd : public ObdValueSource {
 public:
  bool available = true;
  std::vector<std::pair<std::uint8_t, double>> pairs{{12, 4500}, {13, 87.5}, {5, 90.25}};
  bool pairsAvailable() const override { return available; }
  int pairCount() const override { return static_cast<int>(pairs.size()); }
  // The index is not checked: i must lie between 0 and pairCount() - 1, here and in pairValue().
  std::uint8_t pairCode(int i) const override { return pairs[static_cast<std::size_t>(i)].first; }
  double pairValue(int i) const override { return pairs[static_cast<std::size_t>(i)].second; }
};

// Rig is built first, so its presenter exists when the body points it at the scratch folder. File
// names are joined to folder without a separator, so folder has to end in a slash.
struct LogRig : Rig {
  std::string folder;
  explicit LogRig(const std::string& name) : folder(timingtest::scratchFolder(name)) {
    presenter.settings.programFolder = folder;
    presenter.settings.trackName = "circuit";
    presenter.settings.recordTracks = true;
  }
  // Spelled out here instead of asking logFileName(), so a wrong name in the presenter shows up as
  // a missing log. It does not follow later changes to the settings.
  std::string logPath() const { return folder + "circuit.log.txt"; }
};

TEST(TrajectoryLog, FileNameIsFolderTrackAndSuffix) {
  LogRig rig("name");
  EXPECT_EQ(rig.presenter.logFileName(), rig.folder + "circuit.log.txt");
  // A path set in the settings replaces folder, track name and suffix as a whole.
  rig.presenter.settings.logPath = "/elsewhere/x.txt";
  EXPECT_EQ(rig.presenter.logFileName(), "/elsewhere/x.txt");
}

TEST(TrajectoryLog, RecordsOfARun) {
  LogRig rig("records");
  StreamOptions o;
  const std::string stream = nmeatest::fourLapRun().stream(o);
  std::size_t recordsSeen = 0;
  rig.run(
      stream,
      [&](long step) {
        if (step == 1) rig.presenter.startRun();
      },
      [&](long) {
        // Every record is in the file when the step returns.
        const auto lines = crlfLines(readFile(rig.logPath()));
        // The log may only grow from step to step. A failed ASSERT leaves just this lambda, not
        // the test.
        ASSERT_GE(lines.size(), recordsSeen);
        recordsSeen = lines.size();
        if (!lines.empty()) {
          EXPECT_EQ(lines.back().find("<no CR LF>"), std::string::npos);
        }
      });
  EXPECT_TRUE(rig.messages.shown.empty());  // appending to a new file asks nothing

  const auto lines = crlfLines(readFile(rig.logPath()));
  ASSERT_GT(lines.size(), 300u);
  // The first fix: position, time, plane, speed; 7 fields.
  const std::vector<std::string> first = split(lines[0]);
  ASSERT_EQ(first.size(), 7u);
  const nmeatest::Geo g = nmeatest::toGeo(o, nmeatest::fourLapRun().position(0));
  EXPECT_NEAR(kartivo::textToDouble(first[0].c_str()), g.latitude, 1e-6);
  EXPECT_NEAR(kartivo::textToDouble(first[1].c_str()), g.longitude, 1e-6);
  EXPECT_EQ(first[2], "100.000000");
  EXPECT_EQ(first[3], "10:00:00:00");
  // A second parser reads the same first sentence, so altitude and speed carry the rounding of the
  // NMEA text. That is what allows the exact text comparisons below, where the unrounded track
  // values could differ in the last decimals.
  CNmeaParser alone;
  const std::string firstFix = nmeatest::fixSentences(o, o.startTenths, g, nmeatest::fourLapRun().speedKmh(0));
  alone.feed(firstFix.data(), static_cast<unsigned>(firstFix.size()));
  // X and Y of the record's own latitude, longitude and altitude (six decimals each).
  const PlanarPosition p = geodeticToPlanar(kartivo::textToDouble(first[0].c_str()),
                                            kartivo::textToDouble(first[1].c_str()), alone.fix.altitude);
  EXPECT_EQ(first[4], kartivo::formatFixed(p.X, 6));
  EXPECT_EQ(first[5], kartivo::formatFixed(p.Y, 6));
  // Knots become km/h by the factor 1.852: 20 knots would be logged as 37.040000.
  EXPECT_EQ(first[6], kartivo::formatFixed(alone.fix.speedKnots * 1.852, 6));
  EXPECT_EQ(split(lines[1])[3], "10:00:01:00");

  // One start line pair, after three fix records, symmetric about the first fix.
  std::vector<std::size_t> starts;
  // Line records carry their label in field 3, where a fix record has its time. Their indexes are
  // kept to check both number and place.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto f = split(lines[i]);
    if (f.size() > 3 && f[3] == "ligne depart") starts.push_back(i);
    if (f.size() > 3 && f[3] == "ligne arrive") ADD_FAILURE() << "finish record without a separate finish line";
  }
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1], starts[0] + 1);
  EXPECT_GE(starts[0], 3u);
  const auto a = split(lines[starts[0]]), b = split(lines[starts[1]]);
  EXPECT_EQ(a.size(), 7u);
  // Latitude, longitude and altitude are question marks and the speed is 0, so a line record has
  // the same seven columns as a plain fix.
  EXPECT_EQ(a[0] + a[1] + a[2] + a[6], "???0");
  // The mean of the two ends is the middle of the line: ends at X 10 and 14 would give 12.
  const double midX = (kartivo::textToDouble(a[4].c_str()) + kartivo::textToDouble(b[4].c_str())) / 2;
  const double midY = (kartivo::textToDouble(a[5].c_str()) + kartivo::textToDouble(b[5].c_str())) / 2;
  // Placed on the ground and stored as planar values: symmetric to the millimetre.
  EXPECT_NEAR(midX, kartivo::textToDouble(first[4].c_str()), 1e-3);
  EXPECT_NEAR(midY, kartivo::textToDouble(first[5].c_str()), 1e-3);
  // Checking xA in the first record and yB in the second also fixes their order, end A before end
  // B.
  EXPECT_EQ(a[4], kartivo::formatFixed(rig.presenter.laps.startLine().xA, 6));
  EXPECT_EQ(b[5], kartivo::formatFixed(rig.presenter.laps.startLine().yB, 6));
  // Every other record is a fix.
  for (const std::string& line : lines) {
    const auto f = split(line);
    // rfind with position 0 can match only at the very start, so this is a prefix test that covers
    // both kinds of line label.
    if (f[3].rfind("ligne", 0) != 0) {
      ASSERT_EQ(f.size(), 7u) << line;
    }
  }
}

TEST(TrajectoryLog, FixRecordsCarryTheObdPairs) {
  LogRig rig("obd");
  FakeObd obd;
  rig.presenter.obdSource = &obd;
  rig.presenter.settings.obdEnabled = true;
  StreamOptions o;
  rig.presenter.startRun();
  // Three fixes follow, each under a different OBD state, so record i shows the state in force
  // when fix i arrived.
  rig.run(nmeatest::fixSentences(o, 36000, nmeatest::toGeo(o, {0, 0}), 50));
  obd.available = false;  // port closed: no pairs
  rig.run(nmeatest::fixSentences(o, 36010, nmeatest::toGeo(o, {0, 10}), 50));
  obd.available = true;
  rig.presenter.settings.obdEnabled = false;  // OBD off: no pairs
  rig.run(nmeatest::fixSentences(o, 36020, nmeatest::toGeo(o, {0, 20}), 50));
  const auto lines = crlfLines(readFile(rig.logPath()));
  ASSERT_EQ(lines.size(), 3u);
  const auto f = split(lines[0]);
  // Seven fix fields plus three pairs of code and value make 13.
  ASSERT_EQ(f.size(), 13u);
  // The pairs keep the order of the source, unsorted, and their values have two decimals: 4500
  // becomes 4500.00. Without a code 12, find() gives npos and substr() throws, which also fails
  // the test.
  EXPECT_EQ(lines[0].substr(lines[0].find(";12;")), ";12;4500.00;13;87.50;5;90.25");
  // The speed goes through knots and back, so it is compared with a tolerance and not as text.
  EXPECT_NEAR(kartivo::textToDouble(f[6].c_str()), 50.0, 1e-3);
  EXPECT_EQ(split(lines[1]).size(), 7u);
  EXPECT_EQ(split(lines[2]).size(), 7u);
}

TEST(TrajectoryLog, FinishLineRecords) {
  LogRig rig("finish");
  rig.presenter.settings.separateFinish = true;
  StreamOptions o;
  rig.presenter.startRun();
  for (int i = 0; i < 5; ++i) rig.run(nmeatest::fixSentences(o, 36000 + 10 * i, nmeatest::toGeo(o, {0, 11.0 * i}), 40));
  ASSERT_TRUE(rig.presenter.placeFinishLine());
  const auto lines = crlfLines(readFile(rig.logPath()));
  // Five fixes, two start line records and two finish line records. The finish line is placed
  // after the last fix, so its records are the last two, at indexes 7 and 8.
  ASSERT_EQ(lines.size(), 5u + 2 + 2);
  EXPECT_EQ(lines[7], "?;?;?;ligne arrive;" + kartivo::formatFixed(rig.presenter.laps.finishLine().xA, 6) + ";" +
                          kartivo::formatFixed(rig.presenter.laps.finishLine().yA, 6) + ";0");
  EXPECT_EQ(lines[8], "?;?;?;ligne arrive;" + kartivo::formatFixed(rig.presenter.laps.finishLine().xB, 6) + ";" +
                          kartivo::formatFixed(rig.presenter.laps.finishLine().yB, 6) + ";0");
  EXPECT_EQ(rig.presenter.statusText, "Ready for timing");
}

TEST(TrajectoryLog, OpenModes) {
  const std::string earlier = "earlier;record\r\n";
  {
    SCOPED_TRACE("append without a question");
    LogRig rig("append");
    timingtest::writeFile(rig.logPath(), earlier);
    // The old file is already there, and appendLog has not been switched off, so opening must ask
    // nothing.
    rig.presenter.openLog();
    rig.presenter.writeRecord("new\r\n");
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_EQ(readFile(rig.logPath()), earlier + "new\r\n");
  }
  {
    SCOPED_TRACE("asked, No: append");
    LogRig rig("no");
    rig.presenter.settings.appendLog = false;
    timingtest::writeFile(rig.logPath(), earlier);
    // The answer has to be queued before openLog(), which asks the question while it runs.
    rig.messages.answers = {platform::MessageResult::No};
    rig.presenter.openLog();
    rig.presenter.writeRecord("new\r\n");
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].caption, "Question");
    EXPECT_EQ(rig.messages.shown[0].text, "Do you want to delete previous records ?");
    EXPECT_EQ(readFile(rig.logPath()), earlier + "new\r\n");
  }
  {
    SCOPED_TRACE("asked, Yes: a new file");
    LogRig rig("yes");
    rig.presenter.frenchUi = true;
    rig.presenter.settings.appendLog = false;
    timingtest::writeFile(rig.logPath(), earlier);
    rig.messages.answers = {platform::MessageResult::Yes};
    rig.presenter.openLog();
    rig.presenter.writeRecord("new\r\n");
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].text, "Confirmez-vous l'effacement des trajets précédents ?");
    EXPECT_EQ(readFile(rig.logPath()), "new\r\n");
  }
  {
    SCOPED_TRACE("cannot be created: logging off");
    LogRig rig("fail");
    // The name is worked out when the log is opened, so a folder changed after construction still
    // counts.
    rig.presenter.settings.programFolder = rig.folder + "missing/";
    rig.presenter.openLog();
    EXPECT_FALSE(rig.presenter.logIsOpen());
    // The failure switches off the setting itself, not just the open log.
    EXPECT_FALSE(rig.presenter.settings.recordTracks);
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].caption, "Information");
    EXPECT_EQ(rig.messages.shown[0].text,
              "Impossible to record the ways ! " + rig.folder + "missing/circuit.log.txt: No such file or directory");
    EXPECT_EQ(rig.messages.shown[0].buttons, platform::MessageButtons::Ok);
  }
  {
    SCOPED_TRACE("a folder no one may write in (sysfs), in French");
    LogRig rig("read-only");
    rig.presenter.frenchUi = true;
    rig.presenter.settings.appendLog = true;
    // Permission bits on an ordinary folder would not stop a test run as root.
    rig.presenter.settings.logPath = "/sys/kartivo-test.log.txt";
    rig.presenter.openLog();
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].text,
              "Impossible d'enregistrer les trajets ! /sys/kartivo-test.log.txt : " + std::string(std::strerror(EACCES)));
  }
  {
    SCOPED_TRACE("reset closes the log");
    LogRig rig("reset");
    rig.presenter.startRun();
    EXPECT_TRUE(rig.presenter.logIsOpen());
    rig.presenter.resetRun();
    EXPECT_FALSE(rig.presenter.logIsOpen());
  }
}

// A symbolic link planted in the data folder in the log's place is not followed: its target
// is neither truncated nor appended to.
TEST(TrajectoryLog, NeverFollowsASymbolicLink) {
  // Each mode could damage the target in its own way: appending would add a record, creating would
  // empty the file.
  for (bool append : {true, false}) {
    SCOPED_TRACE(append ? "append" : "create");
    LogRig rig(append ? "link-append" : "link-create");
    const std::string target = rig.folder + "elsewhere.txt";
    timingtest::writeFile(target, "precious\r\n");
    ASSERT_EQ(::symlink(target.c_str(), rig.logPath().c_str()), 0);
    rig.presenter.settings.appendLog = append;
    rig.messages.answers = {platform::MessageResult::Yes};  // delete earlier records
    rig.presenter.openLog();
    EXPECT_FALSE(rig.presenter.logIsOpen());
    ASSERT_FALSE(rig.messages.shown.empty());
    // The last message is the one checked, because with appendLog off the question about earlier
    // records may come before it.
    EXPECT_EQ(rig.messages.shown.back().text, "Impossible to record the ways ! " + rig.logPath() + ": a symbolic link");
    // With the log closed, a record must go nowhere, least of all into the target.
    rig.presenter.writeRecord("new\r\n");
    EXPECT_EQ(readFile(target), "precious\r\n");
  }
}

// A full card: the failure is told once in the status line, and the run goes on.
TEST(TrajectoryLog, FullCardIsToldOnce) {
  LogRig rig("full-card");
  // This Linux device opens normally but refuses every write with ENOSPC, so the failure comes
  // from writeRecord() and not from openLog().
  rig.presenter.settings.logPath = "/dev/full";
  rig.presenter.openLog();
  ASSERT_TRUE(rig.presenter.logIsOpen());
  rig.presenter.statusText = "Ready for timing";
  rig.presenter.writeRecord("a;record\r\n");
  EXPECT_TRUE(rig.presenter.logWriteFailed());
  EXPECT_EQ(rig.presenter.statusText, "Impossible to record the ways ! /dev/full: No space left on device");
  EXPECT_EQ(rig.screen.shownStatus, rig.presenter.statusText);
  // A different status is put in place so that a second report would be seen overwriting it.
  rig.presenter.statusText = "Timing in progress... Be careful !";
  rig.presenter.writeRecord("another;record\r\n");
  EXPECT_EQ(rig.presenter.statusText, "Timing in progress... Be careful !");  // told once
  EXPECT_TRUE(rig.messages.shown.empty());
}

// A record cut by a full card (cut inside a number, it would read as a whole record with a
// wrong value) is taken back out of the file, and the next record follows the last whole one.
TEST(TrajectoryLog, TornRecordIsTakenBackOut) {
  const std::string folder = timingtest::scratchFolder("torn");
  const std::string path = folder + "torn.log.txt";
  const std::string record = "47.000000;1.000000;100.000000;10:00:00:00;4348453.938643;113968.295882;36.000000\r\n";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Ignoring SIGXFSZ makes a write beyond the limit return an error, where the default action
  // would end the process. The child leaves through _exit, so it runs none of the exit handlers
  // inherited from the test program; codes 2, 3 and 4 tell which stage failed.
  if (child == 0) {
    // In a child: the file size limit is the process's.
    ::signal(SIGXFSZ, SIG_IGN);
    TrajectoryLogWriter log;
    if (!log.open(path, false)) ::_exit(2);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. With the hard limit untouched, the process may raise it
    // again without privileges.
    rlimit small = saved;
    // A record is 82 bytes, so the limit is 122. The first record fits, and the second stops
    // inside its time field, after "10:00:00:0".
    small.rlim_cur = record.size() + 40;  // the second record is cut after 40 bytes
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(3);
    const bool first = log.write(record);
    const bool second = log.write(record);
    ::setrlimit(RLIMIT_FSIZE, &saved);  // room again
    // The third write succeeds, yet failed() must still report the earlier failure.
    const bool third = log.write(record);
    ::_exit(first && !second && third && log.failed() ? 0 : 4);
  }
  int status = 0;
  // Waiting for the child ensures that all its writes are done before the file is read.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The cut record is gone: every record in the log is whole.
  EXPECT_EQ(readFile(path), record + record);
}

TEST(TrajectoryLog, NumbersKeepTheirPointUnderAFrenchLocale) {
  const std::string stream = nmeatest::fourLapRun().stream(StreamOptions());  // before: it uses printf
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
  char probe[16];
  // The probe is taken while the locale is active and checked after the switch back, to prove that
  // the test ran under a decimal comma.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  LogRig rig("locale");
  rig.run(stream, [&](long step) {
    if (step == 1) rig.presenter.startRun();
  });
  rig.presenter.settings.resultsPath = rig.folder + "circuit.resultat.txt";
  ASSERT_TRUE(rig.presenter.saveResults());
  std::setlocale(LC_ALL, "C");
  EXPECT_STREQ(probe, "1,5");  // the locale was in force

  for (const std::string& file : {rig.logPath(), rig.presenter.resultsFileName()}) {
    SCOPED_TRACE(file);
    const std::string text = readFile(file);
    ASSERT_FALSE(text.empty());
    // The log separates its fields with semicolons, so a comma there would betray a number written
    // as 1,5.
    EXPECT_EQ(text.find(','), std::string::npos);
  }
  const auto record = split(crlfLines(readFile(rig.logPath()))[0]);
  // The absence of commas would also hold for numbers without decimals, so the point itself is
  // looked for in X.
  EXPECT_NE(record[4].find('.'), std::string::npos);
  // Reading is covered too: under this locale strtod would stop at the point and take 47.5 as 47,
  // spoiling the positions from which laps are counted.
  EXPECT_EQ(rig.presenter.laps.lapTable().size(), 4u);
}

}  // namespace
