// The launch scenario: its motion and exact instants, its sentences to the hundredth, and
// the program's --launch mode.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "gps/nmea_parser.h"
#include "gpssim/launch.h"
#include "support/files.h"
#include "support/tool_run.h"

namespace {

using testsupport::readFile;
using namespace gpssim;

TEST(Launch, InstantsAgreeWithTheMotion) {
  LaunchOptions o;
  // A phase is {seconds, m/s^2}. 8.5 for 3.5 s gives 29.75 m/s, the coast of 0.3 s keeps it, and
  // 5.5 for 5 s brings 57.25 m/s, or 206.1 km/h. The last phase has 0 seconds and still has to
  // lift the speed to 230, as the braking mark below demands: it runs on until the top speed.
  o.profile = {{3.5, 8.5}, {0.3, 0}, {5, 5.5}, {0, 2.5}};
  o.topSpeedKmh = 230;
  const CLaunchSimulator sim(o);
  ASSERT_TRUE(sim.ok()) << sim.error();
  // Speed levels by the even accelerations: 100 km/h in the first phase, 200 in the third.
  EXPECT_NEAR(sim.mark("100 km/h")->seconds, 5 + 100 / 3.6 / 8.5, 1e-9);
  const double v1 = 8.5 * 3.5, after = 5 + 3.5 + 0.3;
  // 200 km/h is 55.56 m/s, reached 4.69 s into the third phase, so at about 13.49 s. The 5 s at
  // the front of the sum is the standing wait.
  EXPECT_NEAR(sim.mark("200 km/h")->seconds, after + (200 / 3.6 - v1) / 5.5, 1e-9);
  // Marks and motion must give one answer: the state at a mark's time is the mark's own distance
  // and speed.
  for (const LaunchMark& m : sim.marks()) {
    SCOPED_TRACE(m.label);
    double metres, kmh;
    sim.stateAt(m.seconds, metres, kmh);
    EXPECT_NEAR(metres, m.metres, 1e-6);
    EXPECT_NEAR(kmh, m.speedKmh, 1e-6);
  }
  EXPECT_NEAR(sim.mark("400 m")->metres, 400, 1e-6);
  EXPECT_NEAR(sim.mark("1000 m")->metres, 1000, 1e-6);
  EXPECT_NEAR(sim.mark("braking")->metres, 1200, 1e-6);
  EXPECT_NEAR(sim.mark("braking")->speedKmh, 230, 1e-6);  // the top speed, held
  EXPECT_NEAR(sim.mark("stop")->speedKmh, 0, 1e-9);
  // mark() gives null for an instant the run does not reach, so a result may be used unchecked
  // only where the options guarantee the mark.
  EXPECT_EQ(sim.mark("240 km/h"), nullptr);  // above the top speed
  // Equal times pass, since two marks may share an instant.
  for (std::size_t i = 1; i < sim.marks().size(); ++i) EXPECT_LE(sim.marks()[i - 1].seconds, sim.marks()[i].seconds);
}

TEST(Launch, FixesCarryTheirHundredths) {
  for (int rate : {1, 5, 10, 25}) {
    SCOPED_TRACE(rate);
    LaunchOptions o;
    o.rateHz = rate;
    // 8639000 hundredths, 10 s before midnight. At 25 Hz a fix comes every 4 hundredths, so fix
    // 250 is the first of the new day: (8639000 + 1000) % 8640000 = 0.
    o.startHundredths = 23 * 360000 + 59 * 6000 + 50 * 100;  // across midnight
    CLaunchSimulator sim(o);
    ASSERT_TRUE(sim.ok());
    CNmeaParser parser;
    std::int64_t fixes = 0;
    for (LaunchFix f; sim.next(f); ++fixes) {
      const std::string s = sim.sentences(f);
      // The time follows the seven characters of "$GPGGA," and is nine long. It is expected from
      // the fix number in whole hundredths, so no rounding can build up over the run.
      EXPECT_EQ(s.substr(7, 9), nmeaTimeHundredths((o.startHundredths + fixes * (100 / rate)) % 8640000));
      const std::int32_t before = parser.fix.rmcCount;
      parser.feed(s.data(), static_cast<unsigned>(s.size()));
      EXPECT_EQ(parser.fix.rmcCount, before + 1);  // every checksum holds
      EXPECT_NEAR(speedKmh(parser.fix), f.speedKmh, 0.002);
    }
    EXPECT_EQ(fixes, sim.fixCount());
    EXPECT_EQ(parser.fix.day, 2);  // the next day
  }
  EXPECT_EQ(nmeaTimeHundredths(0), "000000.00");
  EXPECT_EQ(nmeaTimeHundredths(8639999), "235959.99");
}

// Speed noise and a grade change what the sentences carry, not the motion: the moving and
// rollout instants stay those of the exact motion.
TEST(Launch, SpeedNoiseAndGrade) {
  LaunchOptions o;
  o.rateHz = 25;
  o.speedNoiseKmh = 0.2;
  o.gradePercent = 2;
  CLaunchSimulator sim(o);
  ASSERT_TRUE(sim.ok()) << sim.error();
  // 5 m/s^2 from 5 s: 1.5 km/h after 1/12 s, 0.3 m after sqrt(0.12) s.
  EXPECT_NEAR(sim.mark("moving")->seconds, 5 + 1.5 / 3.6 / 5, 1e-9);
  EXPECT_NEAR(sim.mark("rollout")->seconds, 5 + std::sqrt(0.12), 1e-9);
  EXPECT_NEAR(sim.mark("rollout")->metres, RolloutMetres, 1e-9);
  CNmeaParser parser;
  double squares = 0, standingMax = 0;
  int n = 0;
  for (LaunchFix f; sim.next(f);) {
    const std::string s = sim.sentences(f);
    parser.feed(s.data(), static_cast<unsigned>(s.size()));
    // The climb follows the distance driven: at 2 percent, 400 m along the run is 8 m up, an
    // altitude of 108.
    EXPECT_NEAR(parser.fix.altitude, 100 + 0.02 * f.metres, 0.051);
    const double error = speedKmh(parser.fix) - f.speedKmh;
    // The root mean square is taken only well above standstill. A speed is a magnitude, so near
    // zero negative noise folds upwards and would bias the figure; moving fixes up to 5 km/h
    // therefore count in neither group.
    if (f.speedKmh > 5) {
      squares += error * error;
      ++n;
    } else if (f.speedKmh == 0) {
      EXPECT_GE(speedKmh(parser.fix), 0.0);  // a magnitude
      standingMax = std::max(standingMax, speedKmh(parser.fix));
    }
  }
  EXPECT_NEAR(std::sqrt(squares / n), 0.2, 0.02);
  EXPECT_GT(standingMax, 0.0);
  EXPECT_LT(standingMax, MovingKmh);  // noise never reads as moving
  for (double bad : {-1.0, 51.0}) {
    // New options each time leave the tested value as the only reason to refuse. validateLaunch
    // returns its complaint as text, empty when the options are good.
    LaunchOptions b;
    b.speedNoiseKmh = bad;
    EXPECT_FALSE(validateLaunch(b).empty()) << bad;
  }
  for (double bad : {-31.0, 31.0}) {
    LaunchOptions b;
    b.gradePercent = bad;
    EXPECT_FALSE(validateLaunch(b).empty()) << bad;
  }
}

TEST(Launch, OptionsAndProfiles) {
  std::vector<AccelPhase> p;
  EXPECT_TRUE(parseProfile("3:9.5,0.3:0,10:4", p));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_DOUBLE_EQ(p[1].seconds, 0.3);
  EXPECT_DOUBLE_EQ(p[2].accel, 4);
  // Both numbers of a phase are required, and a comma must be followed by another phase.
  for (const char* bad : {"", "3", "3:", ":4", "3:4,", "a:b"}) EXPECT_FALSE(parseProfile(bad, p)) << bad;
  // Each case changes one field of the default options. 20 Hz is refused although its step would
  // be a whole 5 hundredths. A last phase of zero acceleration would never reach the top speed,
  // while a coast between phases is allowed.
  const struct {
    const char* label;
    LaunchOptions options;
  } bad[] = {{"rate", [] { LaunchOptions o; o.rateHz = 20; return o; }()},
             {"a last phase that does not accelerate", [] { LaunchOptions o; o.profile = {{2, 5}, {1, 0}}; return o; }()},
             {"negative acceleration", [] { LaunchOptions o; o.profile = {{2, -1}, {1, 3}}; return o; }()},
             {"top speed", [] { LaunchOptions o; o.topSpeedKmh = 5; return o; }()}};
  for (const auto& b : bad) EXPECT_FALSE(validateLaunch(b.options).empty()) << b.label;
}

std::string run(const std::string& args, int& status) {
  // Standard error joins the output, so one search finds both reports and complaints.
  const testsupport::ToolRun r = testsupport::runShell(std::string(GPSSIM_BINARY) + " " + args + " 2>&1");
  status = r.status;
  return r.out;
}

TEST(LaunchProgram, ReportAndSentences) {
  const std::string dir = testing::TempDir();
  int status;
  const std::string report =
      run("--launch --speed 0 --rate 25 --accel 4 --top-speed 120 --wait 2 --brake-after 500 --output " + dir +
              "launch.nmea --crossings " + dir + "launch.report",
          status);
  EXPECT_EQ(status, 0) << report;
  const std::string text = readFile(dir + "launch.report");
  EXPECT_EQ(text.substr(0, 64), "# launch at 25 Hz from 10:00:00.000 UTC on 2026-06-01, 1 phase, ");
  EXPECT_NE(text.find("\nlaunch;10:00:02.000;2.0000;0.000;0.000;0.000\n"), std::string::npos);
  // 100 km/h is 27.778 m/s: at 4 m/s^2 that takes 6.9444 s after the 2 s wait, over 27.778^2 / 8 =
  // 96.451 m.
  EXPECT_NE(text.find("\n100 km/h;10:00:08.944;8.9444;96.451;100.000;100.000\n"), std::string::npos);
  std::ifstream nmea(dir + "launch.nmea");
  std::string first;
  std::getline(nmea, first);
  EXPECT_EQ(first.substr(0, 17), "$GPGGA,100000.00,");

  // Options that do not fit the chosen mode end the program with status 2 and a message naming the
  // rule broken.
  EXPECT_NE(run("--launch --laps 2", status).find("--launch takes no circuit"), std::string::npos);
  EXPECT_EQ(status, 2);
  EXPECT_NE(run("--accel 3 " KARTIVO_SOURCE_DIR "/samples/genets.circuit", status).find("go with --launch"),
            std::string::npos);
  EXPECT_EQ(status, 2);
  EXPECT_NE(run("--rate 20 " KARTIVO_SOURCE_DIR "/samples/genets.circuit", status).find("--rate takes 1, 5, 10 or 25"),
            std::string::npos);
  EXPECT_EQ(status, 2);
  EXPECT_NE(run("--launch --profile 3:x", status).find("--profile takes"), std::string::npos);
  // 1.5 km/h is 0.4167 m/s, reached 0.1042 s after launch. The rollout of 0.3 m takes sqrt(2 * 0.3
  // / 4) = 0.3873 s.
  EXPECT_NE(text.find("\nmoving;10:00:02.104;2.1042;0.022;1.500;1.500\n"), std::string::npos);
  EXPECT_NE(text.find("\nrollout;10:00:02.387;2.3873;0.300;"), std::string::npos);
  EXPECT_NE(run("--launch --speed-noise -1", status).find("--speed-noise takes"), std::string::npos);
  EXPECT_EQ(status, 2);
  EXPECT_NE(run("--launch --grade 40", status).find("--grade takes"), std::string::npos);
  EXPECT_NE(run("--grade 2 " KARTIVO_SOURCE_DIR "/samples/genets.circuit", status).find("go with --launch"),
            std::string::npos);
}

}  // namespace
