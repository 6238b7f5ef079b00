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

namespace {

// Go at the first fix (10:00:00.00): the run starts at the fix of 10:00:04.00, while the
// car still stands (it leaves at 5 s), so every result counts from 4.00 s.
constexpr double FirstSample = 4.0;

std::string nmeaOf(const gpssim::LaunchOptions& options) {
  std::string nmea, error;
  EXPECT_TRUE(gpssim::simulateLaunch(options, nmea, error)) << error;
  return nmea;
}

perf::CPerfRun run(PerfTest test, const std::string& nmea) {
  perf::PerfOptions o;
  o.test = test;
  perf::CPerfRun r(o);
  r.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
  return r;
}

struct Launch {
  const char* label;
  int rate;
  std::vector<gpssim::AccelPhase> profile;
  double noise;
};

TEST(PerfLaunch, ResultsWithinBoundsOfTheExactInstants) {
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
    const gpssim::CLaunchSimulator marks(o);
    const gpssim::CLaunchSimulator* sim = &marks;
    const auto at = [&](const char* mark) {
      const gpssim::LaunchMark* m = sim->mark(mark);
      EXPECT_NE(m, nullptr) << mark;
      return m ? m->seconds - FirstSample : 0.0;
    };

    perf::CPerfRun r100 = run(PerfTest::ZeroTo100, nmea);
    ASSERT_TRUE(r100.ended());
    EXPECT_NEAR(r100.engine().resultTime / 100.0, at("100 km/h"), 0.02);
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

    if (l.noise > 0) continue;  // position noise lengthens every distance
    EXPECT_NEAR(r100.engine().resultDistance, sim->mark("100 km/h")->metres, 1.0);
    perf::CPerfRun r400 = run(PerfTest::Distance400, nmea);
    ASSERT_TRUE(r400.ended());
    EXPECT_NEAR(r400.engine().resultTime / 100.0, at("400 m"), 0.05);
    EXPECT_NEAR(r400.engine().resultMaxSpeed, sim->mark("400 m")->speedKmh, 0.5);
    perf::CPerfRun r1000 = run(PerfTest::Distance1000, nmea);
    ASSERT_TRUE(r1000.ended());
    EXPECT_NEAR(r1000.engine().resultTime / 100.0, at("1000 m"), 0.05);
  }
}

// --- The program

struct Output {
  int status = -1;
  std::string out;
};

Output kartivoPerf(const std::string& args) {
  const std::string command = KARTIVO_BINARY_DIR "/tools/kartivo-perf/kartivo-perf " + args + " 2>/dev/null";
  Output o;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return o;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) o.out.append(buffer, n);
  const int status = ::pclose(p);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(KartivoPerfProgram, PrintsTheScreensLines) {
  const std::string folder = testing::TempDir() + "kartivo-perf-program/";
  std::filesystem::create_directories(folder);
  std::string nmea, error;
  gpssim::LaunchOptions o;  // 10 Hz, 5 m/s^2: 100 km/h 5.56 s after the launch at 5 s
  ASSERT_TRUE(gpssim::simulateLaunch(o, nmea, error)) << error;
  const std::string session = folder + "launch.nmea";
  std::ofstream(session, std::ios::binary) << nmea;

  EXPECT_EQ(kartivoPerf("--test 0-100 " + session).out, "6.6 sec., 77 m\n");
  EXPECT_EQ(kartivoPerf("--test 400m " + session).out, "13.6 sec., max spd=228 km/h\n");
  // Go at 10:00:02: the start at 10:00:06.00, a second after the launch.
  EXPECT_EQ(kartivoPerf("--test 0-100 --go-at 10:00:02 " + session).out, "4.6 sec., 75 m\n");
  EXPECT_EQ(kartivoPerf("--test=0-100 --go-at=21 " + session).out, "4.6 sec., 75 m\n");
  const Output table = kartivoPerf("--test intermediate --from 100 --step 50 " + session);
  EXPECT_EQ(table.out, "100-150 km/h;2.8 sec.\n150-200 km/h;2.8 sec.\n200-250 km/h;2.8 sec.\n");

  const std::string file = folder + "launch.0-100kmh.txt";
  ASSERT_EQ(kartivoPerf("--test 0-100 --file " + file + " " + session).status, 0);
  EXPECT_EQ(readFile(file).substr(0, 8), "655;77\r\n");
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
      // Go after the session's end: no run, nothing to write.
      {"--test 0-100 --go-at 100000 --file " + folder + "none.txt " + session, 1},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.args);
    EXPECT_EQ(kartivoPerf(b.args).status, b.status);
  }
  EXPECT_EQ(kartivoPerf("--test 0-100 --go-at 100000 " + session).out, "-\n");
}

}  // namespace
