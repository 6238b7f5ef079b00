// Launches from the GPS simulator, whose instants are exact, run through kartivo-perf's
// core (one tick per RMC, Go at the first tick, the 4 s rule on the GPS clock), and the
// program itself.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gpssim/launch.h"
#include "perf_run.h"
#include "support/files.h"
#include "support/tool_run.h"

namespace {

using testsupport::readFile;

// Go at the first fix (10:00:00.00): the run starts at the fix of 10:00:04.00, while the
// car still stands (it leaves at 5 s), so every result counts from 4.00 s.
constexpr double FirstSample = 4.0;

std::string nmeaOf(const gpssim::LaunchOptions& options) {
  std::string nmea, error;
  EXPECT_TRUE(gpssim::simulateLaunch(options, nmea, error)) << error;
  return nmea;
}

perf::CPerfRun run(PerfTest test, const std::string& nmea, bool rollout = false) {
  perf::PerfOptions o;
  o.test = test;
  o.rollout = rollout;
  perf::CPerfRun r(o);
  r.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
  return r;
}

// Seconds of a mark of the report since the beep.
double sinceBeep(const gpssim::CLaunchSimulator& sim, const char* mark) {
  const gpssim::LaunchMark* m = sim.mark(mark);
  EXPECT_NE(m, nullptr) << mark;
  return m ? m->seconds - FirstSample : 0.0;
}

// Every rate and position noise, with 0.2 km/h of speed noise and 5 s standing after the
// beep: the position noise changes nothing, since distances come from the speed.
TEST(PerfLaunch, NoisyLaunchesGiveTheExactInstants) {
  for (int rate : {1, 5, 10, 25}) {
    for (double noise : {0.0, 0.3, 1.0}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << noise << " m");
      gpssim::LaunchOptions o;
      o.rateHz = rate;
      o.noiseMetres = noise;
      o.speedNoiseKmh = 0.2;
      o.waitSeconds = FirstSample + 5;
      const std::string nmea = nmeaOf(o);
      const gpssim::CLaunchSimulator sim(o);

      perf::CPerfRun r400 = run(PerfTest::Distance400, nmea);
      ASSERT_TRUE(r400.ended());
      EXPECT_NEAR(r400.engine().resultTime / 100.0, sinceBeep(sim, "400 m"), 0.05);
      EXPECT_NEAR(r400.engine().resultMaxSpeed, sim.mark("400 m")->speedKmh, 1.0);
      ASSERT_TRUE(r400.engine().reactionSeconds.has_value());
      EXPECT_NEAR(*r400.engine().reactionSeconds, sinceBeep(sim, "moving"), 0.05);
      perf::CPerfRun r1000 = run(PerfTest::Distance1000, nmea);
      ASSERT_TRUE(r1000.ended());
      EXPECT_NEAR(r1000.engine().resultTime / 100.0, sinceBeep(sim, "1000 m"), 0.05);
      perf::CPerfRun r100 = run(PerfTest::ZeroTo100, nmea);
      ASSERT_TRUE(r100.ended());
      EXPECT_NEAR(r100.engine().resultDistance, sim.mark("100 km/h")->metres, 2.0);
      EXPECT_NEAR(r100.engine().resultTime / 100.0, sinceBeep(sim, "100 km/h"), 0.05);
      EXPECT_TRUE(r100.engine().comparable());

      // Rollout: the clock from the first 0.3 m, the reaction still from the beep.
      perf::CPerfRun rolled = run(PerfTest::ZeroTo100, nmea, true);
      ASSERT_TRUE(rolled.ended());
      EXPECT_NEAR(rolled.engine().resultTime / 100.0, sim.mark("100 km/h")->seconds - sim.mark("rollout")->seconds,
                  0.05);
      EXPECT_NE(rolled.resultLines().front().find(", rollout"), std::string::npos);
    }
  }
}

struct Launch {
  const char* label;
  int rate;
  std::vector<gpssim::AccelPhase> profile;
  double noise;
};

TEST(PerfLaunch, SpeedLevelsWithinBoundsOfTheExactInstants) {
  const std::vector<gpssim::AccelPhase> even{{0, 5}};
  // Gears: 100 and 200 km/h come well inside a phase, not at a shift.
  const std::vector<gpssim::AccelPhase> gears{{3.5, 8.5}, {0.3, 0}, {5, 5.5}, {0.4, 0}, {0, 2.5}};
  const Launch launches[] = {
      {"10 Hz, even", 10, even, 0},
      {"25 Hz, even", 25, even, 0},
      {"10 Hz, gears", 10, gears, 0},
      {"25 Hz, gears", 25, gears, 0},
      {"25 Hz, gears, 0.5 m noise", 25, gears, 0.5},
  };
  for (const Launch& l : launches) {
    SCOPED_TRACE(l.label);
    gpssim::LaunchOptions o;
    o.rateHz = l.rate;
    o.profile = l.profile;
    o.noiseMetres = l.noise;
    const std::string nmea = nmeaOf(o);
    const gpssim::CLaunchSimulator sim(o);
    const auto at = [&](const char* mark) { return sinceBeep(sim, mark); };

    perf::CPerfRun r100 = run(PerfTest::ZeroTo100, nmea);
    ASSERT_TRUE(r100.ended());
    EXPECT_NEAR(r100.engine().resultTime / 100.0, at("100 km/h"), 0.02);
    EXPECT_NEAR(r100.engine().resultDistance, sim.mark("100 km/h")->metres, 1.0);
    perf::CPerfRun r200 = run(PerfTest::ZeroTo200, nmea);
    ASSERT_TRUE(r200.ended());
    EXPECT_NEAR(r200.engine().resultTime / 100.0, at("200 km/h"), 0.02);

    perf::CPerfRun intermediate = run(PerfTest::Intermediate, nmea);
    ASSERT_TRUE(intermediate.ended());
    const auto rows = intermediate.engine().buildIntermediateTable(60, 20);
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0].lower, 60);
    EXPECT_NEAR(rows[0].seconds, at("80 km/h") - at("60 km/h"), 0.02);
    EXPECT_NEAR(rows[4].seconds, at("160 km/h") - at("140 km/h"), 0.02);
  }
}

// At 1 Hz and 12 m/s^2 one pair of fixes passes two levels of 20 km/h: every level still
// gets its row, timed by the even acceleration.
TEST(PerfLaunch, EveryLevelAtOneHertz) {
  gpssim::LaunchOptions o;
  o.rateHz = 1;
  o.profile = {{0, 12}};
  o.topSpeedKmh = 300;  // reached 6.94 s after the launch, inside the last pair
  const std::string nmea = nmeaOf(o);
  const gpssim::CLaunchSimulator sim(o);
  perf::CPerfRun r = run(PerfTest::Intermediate, nmea);
  ASSERT_TRUE(r.ended());
  const auto rows = r.engine().buildIntermediateTable(60, 20);
  ASSERT_EQ(rows.size(), 12u);  // 60-80 ... 280-300
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rows[k].lower, 60 + 20 * static_cast<int>(k));
    EXPECT_EQ(rows[k].upper, rows[k].lower + 20);
  }
  // Until the pair where the acceleration ends, which no fix shows.
  for (std::size_t k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    const std::string lower = std::to_string(rows[k].lower) + " km/h", upper = std::to_string(rows[k].upper) + " km/h";
    EXPECT_NEAR(rows[k].seconds, sinceBeep(sim, upper.c_str()) - sinceBeep(sim, lower.c_str()), 0.02);
  }
}

// A 2 % climb: the slope from the GGA altitudes, the result marked.
TEST(PerfLaunch, SlopeOfTheRun) {
  for (double grade : {2.0, -2.0, 0.5}) {
    SCOPED_TRACE(grade);
    gpssim::LaunchOptions o;
    o.gradePercent = grade;
    o.noiseMetres = 0.3;
    const std::string nmea = nmeaOf(o);
    for (PerfTest test : {PerfTest::ZeroTo100, PerfTest::Distance400}) {
      perf::CPerfRun r = run(test, nmea);
      ASSERT_TRUE(r.ended());
      ASSERT_TRUE(r.engine().slopePercent.has_value());
      EXPECT_NEAR(*r.engine().slopePercent, grade, 0.3);
      EXPECT_EQ(r.engine().comparable(), std::abs(grade) <= 1.0);
      const std::string line = r.resultLines().front();
      EXPECT_EQ(line.find(": not comparable)") != std::string::npos, std::abs(grade) > 1.0) << line;
    }
  }
}

// --- The program

using Output = testsupport::ToolRun;

Output kartivoPerf(const std::string& args) {
  return testsupport::runShell(KARTIVO_BINARY_DIR "/tools/kartivo-perf/kartivo-perf " + args + " 2>/dev/null");
}

TEST(KartivoPerfProgram, PrintsTheScreensLines) {
  const std::string folder = testing::TempDir() + "kartivo-perf-program/";
  std::filesystem::create_directories(folder);
  std::string nmea, error;
  gpssim::LaunchOptions o;  // 10 Hz, 5 m/s^2: 100 km/h 5.56 s after the launch at 5 s
  ASSERT_TRUE(gpssim::simulateLaunch(o, nmea, error)) << error;
  const std::string session = folder + "launch.nmea";
  std::ofstream(session, std::ios::binary) << nmea;

  EXPECT_EQ(kartivoPerf("--test 0-100 " + session).out, "6.6 sec., 77 m (reaction 1.1 s, slope +0.0 %)\n");
  EXPECT_EQ(kartivoPerf("--test 400m " + session).out, "13.6 sec., max spd=228 km/h (reaction 1.1 s, slope +0.0 %)\n");
  // The clock from the first 0.3 m, 5.35 s: 100 km/h 5.21 s later.
  EXPECT_EQ(kartivoPerf("--test 0-100 --rollout " + session).out,
            "5.2 sec., 77 m (reaction 1.1 s, rollout, slope +0.0 %)\n");
  // Go at 10:00:02: the beep at 10:00:06.00, a second after the launch: a false start,
  // which is no result to write.
  EXPECT_EQ(kartivoPerf("--test 0-100 --go-at 10:00:02 " + session).out, "false start\n");
  EXPECT_EQ(kartivoPerf("--test=0-100 --go-at=21 " + session).out, "false start\n");
  EXPECT_EQ(kartivoPerf("--test 0-100 --go-at 21 --file " + folder + "false.txt " + session).status, 1);
  const Output table = kartivoPerf("--test intermediate --from 100 --step 50 " + session);
  EXPECT_EQ(table.out, "100-150 km/h;2.8 sec.\n150-200 km/h;2.8 sec.\n200-250 km/h;2.8 sec.\n");

  const std::string file = folder + "launch.0-100kmh.txt";
  ASSERT_EQ(kartivoPerf("--test 0-100 --file " + file + " " + session).status, 0);
  EXPECT_EQ(readFile(file).substr(0, 19), "655;77;108;0.00;0\r\n");
  EXPECT_NE(readFile(file).find(";0.000000;36004.00\r\n"), std::string::npos);  // the first sample

  struct Bad {
    std::string args;
    int status;
  } bad[] = {
      {"--test 0-50 " + session, 2},
      {session, 2},
      {"--test 0-100", 2},
      {"--test intermediate --step 0 " + session, 2},
      {"--test 0-100 --go-at 0 " + session, 2},
      {"--test 0-100 " + folder + "missing.nmea", 2},
      {"--test 0-100 --frobnicate " + session, 2},
      {"--test 0-100 --rollout=1 " + session, 2},
      // Go after the session's end: no run, nothing to write.
      {"--test 0-100 --go-at 100000 --file " + folder + "none.txt " + session, 1},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.args);
    EXPECT_EQ(kartivoPerf(b.args).status, b.status);
  }
  EXPECT_EQ(kartivoPerf("--test 0-100 --go-at 100000 " + session).out, "-\n");
}

// What the program says on standard error, with its standard output sent to `out`.
Output kartivoPerfSays(const std::string& args, const std::string& out) {
  const std::string command =
      KARTIVO_BINARY_DIR "/tools/kartivo-perf/kartivo-perf " + args + " 2>&1 >" + out;
  return testsupport::runShell(command);
}

// A result that cannot be written is a failure said in words; an empty session is said to
// hold no fix, not blamed on Go.
TEST(KartivoPerfProgram, FullOutputAndEmptySessionAreSaid) {
  const std::string folder = testing::TempDir() + "kartivo-perf-said/";
  std::filesystem::create_directories(folder);
  std::string nmea, error;
  ASSERT_TRUE(gpssim::simulateLaunch(gpssim::LaunchOptions{}, nmea, error)) << error;
  const std::string session = folder + "launch.nmea";
  std::ofstream(session, std::ios::binary) << nmea;
  const Output full = kartivoPerfSays("--test 0-100 " + session, "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.out, "kartivo-perf: cannot write the result: No space left on device\n");

  const std::string empty = folder + "empty.nmea";
  std::ofstream(empty, std::ios::binary) << "";
  const Output none = kartivoPerfSays("--test 0-100 " + empty, "/dev/null");
  EXPECT_EQ(none.out, "kartivo-perf: " + empty + " holds no fix\n");
  EXPECT_EQ(none.out.find("Go was never pressed"), std::string::npos);
}

}  // namespace
